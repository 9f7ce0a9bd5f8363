#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>

class TInstrumentSimulator;

// One instrument to show: its type word, firmware and what its memory holds.
struct TScenario
{
    QString name;        // file name stem of its pictures
    uint16_t deviceType = 0;
    uint16_t firmware = 0;
    void (*load)(TInstrumentSimulator& sim, uint16_t deviceType) = nullptr;
};

// Transmitters, loggers of every interface and model, both gateway kinds.
QList<TScenario> Scenarios();
