#pragma once

#include <QStringList>

// The eight RS-485 instrument model names as the gateway view lists them,
// in the order of their model codes.
inline QStringList RsModelNames()
{
    return {
        QStringLiteral("ВЕСК-M-RS"),
        QStringLiteral("ЖОР-03-RS"),
        QStringLiteral("Dalmor-Qiv-M-RHT"),
        QStringLiteral("Dalmor-Qiv-M-RHTС"),
        QStringLiteral("ФИМ01-RS-T"),
        QStringLiteral("ФИМ01-RS-I"),
        QStringLiteral("ФИМ01-RS-mV"),
        QStringLiteral("ФИМ01-RS-V"),
    };
}
