#pragma once

// A simulated instrument on TCP and the family view the connection window
// would open on it (chosen by the family dispatch, whatever the family),
// inside its work window: for tests that hold for every family alike.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtWidgets/QTabWidget>

#include <cstdint>
#include <memory>

#include "connection/TWorkWindow.h"
#include "modbus/ModbusClientBase.h"
#include "settings/TDevInfo.h"
#include "support/InstrumentSimulator.h"

class TMessageBoxAnswerer;
class TSettingsWidgetBase;

namespace familyrig {

struct TFactoryViewRig
{
    static constexpr int kBlockRegister = 2000;

    TInstrumentSimulator sim;
    std::unique_ptr<ModbusClientBase> client;
    TDevInfo info{};
    std::unique_ptr<TWorkWindow> window;
    QTabWidget* view = nullptr;

    ~TFactoryViewRig();

    // An instrument of `type` holding `block` at the settings register, and
    // a client on it that gives up on a silent instrument after three short
    // waits.
    bool Start(uint16_t type, const QByteArray& block);
    bool StartLinkOnly();

    // The view in its work window, shown.
    bool Open();

    // The view's settings pages, in tab order.
    QList<TSettingsWidgetBase*> Pages() const;

    // No page has a transfer under way and the view has enabled them all.
    bool WaitForTransfers(int timeoutMs = 15000) const;

    bool Modified() const;

    // "Сбросить" on `page`, answered Yes; true once the view has put the
    // factory values in.
    bool ResetFrom(TSettingsWidgetBase* page, TMessageBoxAnswerer& answerer);

    QByteArray OnInstrument(int size) const { return sim.HoldingImage(kBlockRegister, size); }
};

} // namespace familyrig
