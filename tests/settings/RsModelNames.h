#pragma once

#include <QStringList>

// The RS-485 slave model names as the gateway view lists them; a record's
// model code is 17 plus the position.
inline const QStringList& RsModelNames()
{
    static const QStringList names{
        QStringLiteral("ВЕСК-M-RS"),
        QStringLiteral("ЖОР-03-RS"),
        QStringLiteral("Dalmor-Qiv-M-RHT"),
        QStringLiteral("Dalmor-Qiv-M-RHTС"),
        QStringLiteral("ФИМ01-RS-T"),
        QStringLiteral("ФИМ01-RS-I"),
        QStringLiteral("ФИМ01-RS-mV"),
        QStringLiteral("ФИМ01-RS-V"),
    };
    return names;
}
