#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QVector>

#include <cstdint>

// Test fixtures are written as the instrument's memory image (what a
// requester's buffer holds after a read) and turned into register values
// here, and only here, so no test types register values by hand.
//
// A transfer moves whole 4-byte groups: image bytes m0 m1 m2 m3 form the
// native little-endian 32-bit value v, which travels as the two registers
// v >> 16 then v & 0xFFFF. An image whose length is not a multiple of 4 is
// padded with zero bytes to the next whole group.
QVector<uint16_t> ImageToRegisters(const QByteArray& image);

// The inverse: registers (hi, lo) pairs back to image groups. An odd count
// is padded with one zero register.
QByteArray RegistersToImage(const QVector<uint16_t>& registers);

// CRC-32/MPEG-2 (polynomial 0x04C11DB7, MSB first, no reflection, no final
// XOR) computed bit by bit, independently of the program's own table.
uint32_t TestCrc32(const QByteArray& bytes, uint32_t init = 0xFFFFFFFFu);

// CRC-16/MODBUS computed bit by bit (reflected 0xA001, init 0xFFFF).
uint16_t TestCrc16(const QByteArray& bytes, uint16_t init = 0xFFFFu);

// Overwrites the last 4 bytes with the CRC-32 of everything before them,
// little-endian. Images shorter than 4 bytes are left alone.
void StoreCrc32Trailer(QByteArray& image);

// Appends the 4-byte CRC-32 trailer of the given bytes.
QByteArray WithCrc32Trailer(QByteArray imageWithoutTrailer);

// A record's memory image, byte for byte.
template <class T>
QByteArray ImageOf(const T& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), int(sizeof(T)));
}

// A native little-endian 32-bit value as 4 image bytes, and back.
QByteArray LeUint32(uint32_t value);
uint32_t ReadLeUint32(const QByteArray& image, int offset);

// A fill that repeats neither within a 256-byte page nor from one page to
// the next, so that a byte read from or written to the wrong place shows;
// different seeds give different images.
QByteArray FillPattern(int size, int seed);
