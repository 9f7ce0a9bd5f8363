#pragma once

#include <cstdint>
#include <cstring>

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QVector>

#include "MemoryImage.h"

// One sensor's record of the Bluetooth gateway's table as the monitor page
// holds it once rearranged: register r at bytes 2r..2r+1, 32-bit values low
// register first.
#pragma pack(push, 1)
struct TSensorRecord
{
    int16_t temperature;
    int16_t humidity;
    int16_t third;
    int16_t pm1;
    int16_t pm25;
    int16_t pm10;
    int16_t battery;
    int16_t signal;
    uint8_t mac[6];
    uint16_t type;
    uint32_t serial;
    uint16_t period;
    uint16_t sinceLast;
    uint16_t idType;
    uint16_t cloudState;
    uint32_t updateTime;
};
#pragma pack(pop)
static_assert(sizeof(TSensorRecord) == 40, "one sensor is 20 registers");

// The table as the gateway serves it, as the input-register image from
// register 0: 30 records, register r being bytes 2r..2r+1 of the records'
// image. Records not given have no data (every register 0xFFFF).
inline QByteArray SensorTableImage(const QMap<int, TSensorRecord>& records)
{
    QByteArray table(1200, char(0xFF));
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        std::memcpy(table.data() + 40 * it.key(), &it.value(), sizeof(TSensorRecord));
    QVector<uint16_t> registers;
    for (int r = 0; r < 600; ++r)
        registers.append(uint16_t(uint8_t(table[2 * r]) | (uint8_t(table[2 * r + 1]) << 8)));
    return RegistersToImage(registers);
}
