/*
 * Builds byte images of settings, measurements and state and loads them into a simulated
 * instrument, one loader for each family. Scenarios pairs every loader with a type code, and in
 * three of the four loaders bits of that code choose the layout. Each loader fills a zeroed block
 * or byte array, adds the checksum trailer as the last change and stores the result at holding
 * address 2000. Measurements and state are stored separately, without a trailer. Small helpers
 * take care of byte order, fixed-width text and offsets.
 */
#include "viewgallery/Fixtures.h"

#include <cstring>

#include "families/gwbt/TGwbtSettingsBlock.h"
#include "families/gwbt/TGwbtState.h"
#include "families/gwrs/TGwrsSettingsBlock.h"
#include "families/veskme/TVeskSettingsBlock.h"
#include "settings/Cp1251.h"
#include "settings/items/TVeskMeasData.h"
#include "support/InstrumentSimulator.h"
#include "support/BtSensorTable.h"
#include "support/MemoryImage.h"

// Plausible memory images of each family, written as the instruments hold
// them and turned into registers only by MemoryImage.

namespace {

// Clears padding as well as fields, so the bytes taken from a record are the same on every run and
// unset fields read as zero. Use it only on plain records: a member such as a QString would be
// destroyed by it.
template <class T>
void Zero(T& record)
{
    std::memset(static_cast<void*>(&record), 0, sizeof record);
}

// The bits are copied rather than the value converted, so 21.5 becomes 0x41AC0000 and is stored as
// 00 00 AC 41.
QByteArray LeFloat(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return LeUint32(bits);
}

// The result is exactly width bytes long, which the offsets of the joined fields rely on. Shorter
// text is padded with zeros and longer text is cut. Text that fills the field has no terminating
// zero.
QByteArray Field(const QByteArray& text, int width)
{
    QByteArray field = text.left(width);
    field.append(width - field.size(), '\0');
    return field;
}

// Replaces as many bytes as it writes, so later offsets stay put. The caller has to keep the range
// inside the image, since writing past the end would make it longer.
void Put(QByteArray& image, int offset, const QByteArray& bytes)
{
    image.replace(offset, bytes.size(), bytes);
}

// Unlike Field, this keeps the last byte as a terminating zero and cuts the text to width - 1. A
// 15-digit number thus just fits 16 bytes. Width must be at least 1.
void PutText(char* field, int width, const char* text)
{
    std::memset(field, 0, size_t(width));
    std::memcpy(field, text, qMin(size_t(width - 1), std::strlen(text)));
}

constexpr uint32_t Ipv4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return a | (b << 8) | (c << 16) | (d << 24);
}

// ---- Transmitter --------------------------------------------------------

void LoadVesk(TInstrumentSimulator& sim, uint16_t type)
{
    const bool ethernet = (type & 0x0002) != 0;
    TVeskSettingsBlock::Ethernet block;
    Zero(block);
    block.mbrtu.address = 17;
    block.mbrtu.baudCode = 5;
    block.mbrtu.parity = 2;
    block.mbrtu.stopBits = 1;
    block.mbrtu.responseTime = 4;
    block.mbtcpip.ipAddress = Ipv4(192, 168, 10, 23);
    block.mbtcpip.netMask = Ipv4(255, 255, 255, 0);
    block.mbtcpip.gateway = Ipv4(192, 168, 10, 1);
    block.mbtcpip.dnsServer = Ipv4(8, 8, 8, 8);
    block.mbtcpip.dhcp = 0;
    block.mbtcpip.keepAlive = 120;
    QByteArray image = ImageOf(block);
    // Without Ethernet only the first 20 bytes are kept, and four zero bytes make room for the
    // checksum, 24 in all. The cut has to come before the checksum, which would otherwise belong
    // to the longer image.
    if (!ethernet) {
        image = image.left(20);
        image.append(4, '\0');
    }
    StoreCrc32Trailer(image);
    sim.SetHoldingImage(2000, image);
    TVeskMeasData data{};
    data.rawHumidity = 44.0f;
    data.humidity = 45.3f;
    data.rawTemperature = 20.0f;
    data.temperature = 21.27f;
    data.dewPoint = -5.2f;
    sim.SetInputImage(18, ImageOf(data));
    sim.SetDiscreteInputs(40, {false});
}

// ---- Logger -------------------------------------------------------------

enum class TQivVariantImg { None, Rs, Lte, Wifi };

void LoadQiv(TInstrumentSimulator& sim, uint16_t type)
{
    const bool co2 = (type & 0x0100) != 0;
    TQivVariantImg variant = TQivVariantImg::None;
    // The order of the tests matters because type codes can carry several of these bits. 0x0505
    // has both 0x0004 and 0x0001 and must become Wifi, and 0x040C has 0x0008 and 0x0004 and must
    // become Lte.
    if (type & 0x0008)
        variant = TQivVariantImg::Lte;
    else if (type & 0x0004)
        variant = TQivVariantImg::Wifi;
    else if (type & 0x0001)
        variant = TQivVariantImg::Rs;
    // The third channel's record takes 16 bytes and pushes everything behind it back by that much.
    // The sizes include the four checksum bytes: the plain image is 184 + 4, the Rs one 184 + 20 +
    // 4.
    const int shift = co2 ? 16 : 0;
    int size = 188 + shift;
    if (variant == TQivVariantImg::Rs)
        size = 208 + shift;
    else if (variant == TQivVariantImg::Lte)
        size = 832 + shift;
    else if (variant == TQivVariantImg::Wifi)
        size = 868 + shift;

    QByteArray image(size, '\0');
    Put(image, 0, Field(QByteArray("Logger-07"), 64));
    Put(image, 64, Field(QByteArray("Cold room, north wall"), 64));
    Put(image, 128, LeUint32(15));
    Put(image, 132, LeUint32(1));
    Put(image, 140, LeUint32(1));
    Put(image, 148, LeUint32(1));
    const int channels = co2 ? 3 : 2;
    const float hi[3] = {8.0f, 80.0f, 1500.0f};
    const float lo[3] = {2.0f, 30.0f, 400.0f};
    // Each channel takes 16 bytes: two floats and two integers. Two channels end at 152 + 32 = 184
    // and three at 200, which is exactly where tail points.
    for (int i = 0; i < channels; ++i)
        Put(image, 152 + 16 * i, LeFloat(hi[i]) + LeFloat(lo[i]) + LeUint32(5) + LeUint32(7));
    const int tail = 184 + shift;
    if (variant == TQivVariantImg::Rs)
        Put(image, tail, LeUint32(17) + LeUint32(5) + LeUint32(0) + LeUint32(0) + LeUint32(1));
    if (variant == TQivVariantImg::Lte || variant == TQivVariantImg::Wifi) {
        // These pieces follow each other without gaps: 128 + 128 + 4 bytes from 184 end at 444,
        // the next 304 at 748, then 44 at 792 and 8 at 800. Changing one width therefore means
        // moving all later offsets and the total size.
        Put(image, tail, Field("factory/north/logger-07", 128) + Field("{t}", 128) + LeUint32(12));
        Put(image, 444 + shift, LeUint32(0x09) + Field("mqtt.example.org", 32) + LeUint32(8883)
                                    + Field("logger-07", 64) + Field("operator", 64) + Field("secret7", 64)
                                    + LeUint32(10) + LeUint32(120) + Field("Object 7", 64));
        Put(image, 748 + shift, Field("pool.ntp.org", 32) + LeUint32(3) + LeUint32(0) + LeUint32(60));
        Put(image, 792 + shift, LeUint32(Ipv4(8, 8, 8, 8)) + LeUint32(5));
        if (variant == TQivVariantImg::Wifi)
            Put(image, 800 + shift, Field("plant-net", 32) + Field("wifi-pass", 32));
    }
    StoreCrc32Trailer(image);
    sim.SetHoldingImage(2000, image);

    QByteArray meas(104, '\0');
    Put(meas, 0, LeFloat(4.37f) + LeFloat(63.2f) + LeFloat(812.9f));
    sim.SetInputImage(0, meas);
    sim.SetInputImage(80, LeUint32(0xFFFFFFFFu) + LeUint32(0x10001) + LeUint32(1) + LeUint32(0xFFFFFFFFu));
    // Three values packed side by side: 511 fills bits 2 to 10, 2 starts at bit 11 and 127 fills
    // bits 17 to 23, together 0xFE17FC. The Bluetooth gateway's state uses the same word.
    constexpr uint32_t kOnline = (511u << 2) | (2u << 11) | (127u << 17);
    // Wi-Fi models report their MAC address, LTE ones the IMEI and the ICCID.
    const QByteArray texts = variant == TQivVariantImg::Lte
                                 ? Field("356938035643809", 16) + Field("8970199170733546123", 24)
                                 : Field("A4:CF:12:34:56:78", 40);
    // Both forms of the text are 40 bytes long (16 + 24, or a single 40), so the image has the
    // same length for every variant.
    sim.SetHoldingImage(1900, LeUint32(1) + LeUint32(kOnline) + LeUint32(0) + LeUint32(0) + texts);
}

// ---- Bluetooth gateway --------------------------------------------------

void PutDevice(TBtDevicesList& list, int record, const QByteArray& mac, const char* name, uint16_t zone)
{
    TBtDevice& device = list.devices[record];
    // Copies six bytes without checking, so the array passed in has to hold at least that many.
    // Address and serial number match the sensor table: record 0 ends in 01 and has serial 21000,
    // just as Sensor(1, ...) does.
    std::memcpy(device.mac, mac.constData(), 6);
    PutText(device.name, int(sizeof device.name), name);
    device.zoneId = zone;
    device.connection = 1;
    device.serialNumber = 21000u + uint32_t(record);
}

void PutDevices(TBtDevicesList& list)
{
    PutDevice(list, 0, QByteArray::fromHex("C4DEE2100A01"), "Dalmor-WS-HTCPm,15", 7);
    PutDevice(list, 1, QByteArray::fromHex("C4DEE2100A02"), "Dalmor-WS-HT,10", 9);
    PutDevice(list, 2, QByteArray::fromHex("C4DEE2100A03"), "Dalmor-WS-T,60", 12);
    list.silenceTimeout = 5;
}

// A template because the LTE and Ethernet blocks are different types with the same member names.
// It sets only some fields and relies on the caller having zeroed the block first.
template <class Block>
void PutPublishing(Block& block)
{
    PutText(block.mqttTopic.topic, int(sizeof block.mqttTopic.topic), "factory/hall2/gw");
    block.broker.flags = 0x01;
    PutText(block.broker.host, int(sizeof block.broker.host), "mqtt.example.org");
    block.broker.port = 1883;
    PutText(block.broker.clientId, int(sizeof block.broker.clientId), "gw-hall2");
    PutText(block.broker.login, int(sizeof block.broker.login), "operator");
    block.broker.publishPeriod = 3;
    block.broker.keepAlive = 30;
    PutText(block.ntp.server, int(sizeof block.ntp.server), "pool.ntp.org");
    block.ntp.utcHours = 3;
    block.ntp.syncPeriod = 120;
    block.ping.address = Ipv4(8, 8, 8, 8);
    block.ping.value = 5;
}

TSensorRecord Sensor(uint8_t last, uint16_t sensorType, int16_t t, int16_t h)
{
    TSensorRecord s;
    std::memset(&s, 0, sizeof s);
    s.temperature = t;
    s.humidity = h;
    s.third = 812;
    s.pm1 = 12;
    s.pm25 = 25;
    s.pm10 = 100;
    s.battery = 87;
    s.signal = -70;
    const uint8_t mac[6] = {0xC4, 0xDE, 0xE2, 0x10, 0x0A, last};
    std::memcpy(s.mac, mac, 6);
    s.type = sensorType;
    s.serial = 21000u + last - 1;
    s.period = 30;
    s.sinceLast = 12;
    s.idType = 0xFFFF;
    s.cloudState = 9;
    s.updateTime = 1700000000;
    return s;
}

QByteArray SensorTable()
{
    // The first number of each pair is the record, in the order PutDevices uses. The last humidity
    // has all its bits set, which is -1 as a signed value.
    return SensorTableImage({{0, Sensor(1, 8, 235, 456)},
                             {1, Sensor(2, 3, -102, 785)},
                             {2, Sensor(3, 1, 41, int16_t(0xFFFF))}});
}

void LoadGwbt(TInstrumentSimulator& sim, uint16_t type)
{
    QByteArray image;
    // 0x0818 takes this branch and 0x0812 the next, while 0x0811 has neither bit and gets the
    // serial block, which carries no publishing settings.
    if (type & 0x0008) {
        TGwbtSettingsBlock::Lte block;
        Zero(block);
        PutPublishing(block);
        PutDevices(block.devices);
        image = ImageOf(block);
    } else if (type & 0x0002) {
        TGwbtSettingsBlock::Ethernet block;
        Zero(block);
        block.mbrtu = {17, 5, 0, 0, 4};
        block.mbtcpip.ipAddress = Ipv4(192, 168, 10, 40);
        block.mbtcpip.netMask = Ipv4(255, 255, 255, 0);
        block.mbtcpip.gateway = Ipv4(192, 168, 10, 1);
        block.mbtcpip.dnsServer = Ipv4(8, 8, 8, 8);
        block.mbtcpip.keepAlive = 120;
        PutPublishing(block);
        PutDevices(block.devices);
        image = ImageOf(block);
    } else {
        TGwbtSettingsBlock::Rs block;
        Zero(block);
        block.mbrtu = {17, 5, 0, 0, 4};
        PutDevices(block.devices);
        image = ImageOf(block);
    }
    StoreCrc32Trailer(image);
    sim.SetHoldingImage(2000, image);
    sim.SetHoldingImage(1890, Field("1.07", 8));
    TGwbtState state;
    Zero(state);
    state.link.word0 = 1;
    state.link.status.status = (511u << 2) | (2u << 11) | (127u << 17);
    PutText(state.link.texts, 16, "356938035643809");
    // The second text starts right after the 16 bytes of the first and has 24 of its own, the same
    // split the logger uses for its LTE texts.
    PutText(state.link.texts + 16, 24, "8970199170733546");
    sim.SetHoldingImage(1900, ImageOf(state));
    sim.SetInputImage(0, SensorTable());
}

// ---- RS-485 gateway -----------------------------------------------------

void Put16(QByteArray& image, int offset, uint16_t value)
{
    // Low byte first, so 0x1234 is stored as 34 12. Both bytes have to lie inside the image
    // already.
    image[offset] = char(value & 0xFF);
    image[offset + 1] = char(value >> 8);
}

void LoadGwrs(TInstrumentSimulator& sim, uint16_t)
{
    TGwrsSettingsBlock block;
    Zero(block);
    block.mbrtu = {247, 7, 0, 0, 100};
    block.mbtcpip = {Ipv4(192, 168, 10, 50), Ipv4(255, 255, 255, 0), Ipv4(192, 168, 10, 1), Ipv4(8, 8, 8, 8), 0,
                     60};
    // The text is stored in code page 1251, one byte for each character, so the Cyrillic names
    // further down take half the room they would in UTF-8.
    StoreCp1251Field(QStringLiteral("factory/hall2/rs"), block.mqttTopic.topic);
    block.broker.flags = 1;
    StoreCp1251Field(QStringLiteral("mqtt.example.org"), block.broker.host);
    block.broker.port = 1883;
    StoreCp1251Field(QStringLiteral("gw-rs"), block.broker.clientId);
    StoreCp1251Field(QStringLiteral("operator"), block.broker.login);
    block.broker.publishPeriod = 2;
    block.broker.keepAlive = 30;
    StoreCp1251Field(QStringLiteral("pool.ntp.org"), block.ntp.server);
    block.ntp.utcHours = 3;
    block.ntp.syncPeriod = 120;
    // Here the ping settings are a plain array: the address comes first and the value second.
    block.ping[0] = Ipv4(8, 8, 8, 8);
    block.ping[1] = 5;
    block.devices[0] = {0, 7, 0, 17, 0, 1};
    block.devices[1] = {1, 12, 0, 17, 0, 0};
    block.devices[2] = {2, 31, 0, 17, 0, 1};
    StoreCp1251Field(QStringLiteral("Термометр ТМ-2"), block.specs[0].deviceName);
    block.specs[0].requests[0] = {4, 100, 2, 4, 7};
    block.specs[0].requests[1] = {3, 0, 1, 4, 1};
    block.specs[0].requests[2] = {2, 5, 3, 4, 8};
    StoreCp1251Field(QStringLiteral("Счётчик"), block.specs[1].deviceName);
    block.specs[1].requests[0] = {4, 0, 2, 4, 5};
    // Held other than shown: the view marks it.
    block.specs[1].requests[1] = {16, 1006, 3, 4, 5};
    StoreCp1251Field(QStringLiteral("Преобразователь"), block.specs[2].deviceName);
    block.specs[2].requests[0] = {3, 3, 2, 4, 5};
    StoreCp1251Field(QStringLiteral("t0"), block.specAddons[0].topicSuffix);
    QByteArray image = ImageOf(block);
    StoreCrc32Trailer(image);
    sim.SetHoldingImage(2000, image);

    QByteArray monitor(3840, '\0');
    // Each device takes 128 bytes: 8 at the front and then 24 for each request, which leaves room
    // for five (8 + 5 * 24). Request 2 of device 0 starts at 56 and request 0 of device 1 at 136;
    // 3840 bytes hold 30 devices.
    auto result = [](int device, int request) { return 128 * device + 8 + 24 * request; };
    Put16(monitor, 0, 10);
    Put16(monitor, 2, 12);
    Put16(monitor, 4, 1);
    Put(monitor, result(0, 0) + 4, LeFloat(21.5f));
    Put16(monitor, result(0, 1) + 4, 0x1234);
    Put(monitor, result(0, 2) + 4, LeUint32(5));
    Put(monitor, result(1, 0) + 4, LeFloat(1234.5f));
    // Written at the very start of the result, while the values above go 4 bytes further in. This
    // request therefore has no value, only the leading number.
    Put(monitor, result(2, 0), LeUint32(22));
    sim.SetInputImage(0, monitor);
}

} // namespace

QList<TScenario> Scenarios()
{
    // The type code has to agree with the name and the loader, since its bits decide which image
    // is built. For the last two entries the loader ignores it, so both get identical contents.
    return {
        {QStringLiteral("vesk-0C01-rs485"), 0x0C01, 0x1023, &LoadVesk},
        {QStringLiteral("vesk-0C02-ethernet"), 0x0C02, 0x1023, &LoadVesk},
        {QStringLiteral("qiv-0400-plain"), 0x0400, 0x2005, &LoadQiv},
        {QStringLiteral("qiv-0681-rs485-alarm-sensor"), 0x0681, 0x2005, &LoadQiv},
        {QStringLiteral("qiv-0700-co2-alarm"), 0x0700, 0x2005, &LoadQiv},
        {QStringLiteral("qiv-040C-lte"), 0x040C, 0x2005, &LoadQiv},
        {QStringLiteral("qiv-0505-wifi-co2"), 0x0505, 0x2005, &LoadQiv},
        {QStringLiteral("qiv-0548-lte-co2-cloud"), 0x0548, 0x2005, &LoadQiv},
        {QStringLiteral("gwbt-0811-rs485"), 0x0811, 0x1023, &LoadGwbt},
        {QStringLiteral("gwbt-0812-ethernet"), 0x0812, 0x1023, &LoadGwbt},
        {QStringLiteral("gwbt-0818-lte"), 0x0818, 0x1023, &LoadGwbt},
        {QStringLiteral("gwrs-0803"), 0x0803, 0x1002, &LoadGwrs},
        {QStringLiteral("gwrs-0843-cloud"), 0x0843, 0x1002, &LoadGwrs},
    };
}
