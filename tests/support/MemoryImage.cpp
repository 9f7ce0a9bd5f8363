/*
 * Converts between byte images and Modbus register lists and computes checksums for test data.
 * Both conversions go through LeUint32 and ReadLeUint32, so byte order is settled in those two
 * functions. The trailer functions build on TestCrc32 and the same byte order.
 */
#include "MemoryImage.h"

QVector<uint16_t> ImageToRegisters(const QByteArray& image)
{
    QByteArray padded = image;
    while (padded.size() % 4 != 0)
        padded.append('\0');
    QVector<uint16_t> registers;
    registers.reserve(padded.size() / 2);
    // The high half goes first: bytes 01 02 03 04 read as 0x04030201 and give registers 0x0403,
    // 0x0201.
    for (int i = 0; i < padded.size(); i += 4) {
        const uint32_t v = ReadLeUint32(padded, i);
        registers.append(static_cast<uint16_t>(v >> 16));
        registers.append(static_cast<uint16_t>(v & 0xFFFFu));
    }
    return registers;
}

QByteArray RegistersToImage(const QVector<uint16_t>& registers)
{
    QByteArray image;
    image.reserve((registers.size() + 1) * 2);
    for (int i = 0; i < registers.size(); i += 2) {
        const uint32_t hi = registers[i];
        const uint32_t lo = i + 1 < registers.size() ? registers[i + 1] : 0u;
        image.append(LeUint32((hi << 16) | lo));
    }
    return image;
}

uint32_t TestCrc32(const QByteArray& bytes, uint32_t init)
{
    uint32_t crc = init;
    for (char c : bytes) {
        crc ^= static_cast<uint32_t>(static_cast<uint8_t>(c)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : (crc << 1);
    }
    return crc;
}

uint16_t TestCrc16(const QByteArray& bytes, uint16_t init)
{
    uint16_t crc = init;
    for (char c : bytes) {
        // The cast keeps a negative char from sign-extending into the CRC's high byte.
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001u) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

void StoreCrc32Trailer(QByteArray& image)
{
    if (image.size() < 4)
        return;
    const uint32_t crc = TestCrc32(image.left(image.size() - 4));
    const QByteArray trailer = LeUint32(crc);
    image.replace(image.size() - 4, 4, trailer);
}

QByteArray WithCrc32Trailer(QByteArray imageWithoutTrailer)
{
    // These four bytes only make room: StoreCrc32Trailer leaves them out of the CRC and overwrites
    // them.
    imageWithoutTrailer.append(QByteArray(4, '\0'));
    StoreCrc32Trailer(imageWithoutTrailer);
    return imageWithoutTrailer;
}

QByteArray LeUint32(uint32_t value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    return bytes;
}

uint32_t ReadLeUint32(const QByteArray& image, int offset)
{
    uint32_t v = 0;
    // Starts at the highest offset, so the first byte ends up lowest; offset + 3 must lie inside
    // the image.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(image.at(offset + i));
    return v;
}

QByteArray FillPattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    // The step of 7 is odd, so 256 consecutive values differ within a page; the page term shifts
    // the next page by 13, making byte 256 equal to seed + 13.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed + (i >> 8) * 13) & 0xFF);
    return bytes;
}
