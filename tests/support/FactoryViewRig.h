#pragma once

// A simulated instrument (on TCP unless a test asks for RTU) and the family view the connection window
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
#include "support/FamilyRig.h"
#include "support/InstrumentSimulator.h"
#include "support/QueuedTaken.h"
#include "support/RefusingTcpPort.h"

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
    TLink link = TLink::Tcp;
    TRefusingTcpPort refusing;
    // The pages' ends of transfers and resets, as the view takes them.
    std::unique_ptr<TQueuedTaken> ends;

    ~TFactoryViewRig();

    // An instrument of `type` holding `block` at the settings register, and
    // a client on it over `on`, which waits long for each answer: the
    // instrument answers at once, and a shorter wait would let a stall of a
    // busy machine show as an exchange asked again.
    bool Start(uint16_t type, const QByteArray& block, TLink on = TLink::Tcp);

    // The instrument leaves frames of `function` at `reg` unanswered; the
    // client then gives up after three short waits instead of long ones.
    void Silence(int function, int reg);
    bool StartLinkOnly();

    // From now on no exchange gets a frame out: the serial port is gone, or
    // the instrument's address refuses every connection.
    bool CutLink();

    // The view in its work window, shown.
    bool Open();

    // The view's settings pages, in tab order.
    QList<TSettingsWidgetBase*> Pages() const;

    // No page has a transfer under way, the view has taken every end and
    // reset the pages reported, and it has enabled them all.
    bool WaitForTransfers(int timeoutMs = 15000) const;

    bool Modified() const;

    // "Сбросить" on `page`, answered Yes; true once the view has put the
    // factory values in.
    bool ResetFrom(TSettingsWidgetBase* page, TMessageBoxAnswerer& answerer);

    // Reads of the settings block begun, one frame each at its first
    // register.
    int CountReads() const { return CountFrames(sim.Log(), 3, kBlockRegister); }

    QByteArray OnInstrument(int size) const { return sim.HoldingImage(kBlockRegister, size); }
};

} // namespace familyrig
