/*
 * Test data pairing each Bluetooth sensor model name with its numeric code by position, so both
 * lists have to keep the same order and length.
 */
#pragma once

#include <QStringList>

// The 19 Bluetooth sensor model names as the gateway view lists them, and
// the model code stored with each.
inline QStringList BtModelNames()
{
    return {
        QStringLiteral("Неизвестно"),
        QStringLiteral("Dalmor-WS-T"),
        QStringLiteral("Dalmor-WS-K"),
        QStringLiteral("Dalmor-WS-HT"),
        QStringLiteral("Dalmor-WS-QT"),
        QStringLiteral("Dalmor-WS-HTC"),
        QStringLiteral("Dalmor-WS-L"),
        QStringLiteral("Dalmor-WS-R"),
        QStringLiteral("Dalmor-WS-HTCPm"),
        QStringLiteral("Vesk-1"),
        QStringLiteral("Dalmor-WS-Pt"),
        QStringLiteral("Vesk-s-1"),
        QStringLiteral("Vesk-4"),
        QStringLiteral("Dalmor-WS-A"),
        QStringLiteral("Dalmor-WSA-T"),
        QStringLiteral("Dalmor-WSA-HT"),
        QStringLiteral("Dalmor-WS-HTCPm1.0"),
        QStringLiteral("Dalmor-WS-HTCPm2.5"),
        QStringLiteral("Dalmor-WS-HTCPm10"),
    };
}

// Codes repeat, so a code alone doesn't identify a model: 15 stands at positions 8, 16, 17 and 18.
// Position 3 pairs "Dalmor-WS-HT" with 10, which is stored as "Dalmor-WS-HT,10".
constexpr int BtModelCodes[19] = {0, 8, 9, 10, 11, 12, 13, 14, 15, 16, 28, 25, 29, 36, 8, 10, 15, 15, 15};
