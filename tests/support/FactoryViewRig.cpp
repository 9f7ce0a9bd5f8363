/*
 * Runs a device family's real window against a simulated instrument over TCP or a serial link.
 * Start prepares the simulator and connects the client, Open then builds the window and its pages,
 * and the remaining methods wait for transfers, break the link or press a page's reset button. The
 * chosen link is remembered, because later casts of the client depend on it.
 */
#include "support/FactoryViewRig.h"

#include <QtCore/QFileInfo>
#include <QtTest/QTest>

#include "app/Resources.h"
#include "connection/TFamilyViewFactory.h"
#include "families/TMainWidgetBase.h"
#include "modbus/ModbusClientSerial.h"
#include "modbus/ModbusClientTcpip.h"
#include "settings/TSettingsWidgetBase.h"
#include "support/MessageBoxAnswerer.h"

namespace familyrig {

TFactoryViewRig::~TFactoryViewRig()
{
    // The window goes first, since it was built on the client's pointer.
    window.reset();
    client.reset();
}

bool TFactoryViewRig::Start(uint16_t type, const QByteArray& block, TLink on)
{
    info.DeviceType = type;
    info.FirmwareVersion = 0x1023;
    info.SerialLow = 5;
    sim.SetHoldingImage(kBlockRegister, block);
    link = on;
    return StartLinkOnly();
}

// Needs a started client. The shorter time-out keeps a test from waiting long for an answer that
// will not come.
void TFactoryViewRig::Silence(int function, int reg)
{
    sim.SetSilent(function, reg);
    if (link == TLink::Tcp)
        static_cast<ModbusClientTcpip*>(client.get())->settings.timeoutMs = 500;
    else
        static_cast<ModbusClientSerial*>(client.get())->settings.timeoutMs = 1000;
}

bool TFactoryViewRig::StartLinkOnly()
{
    InitResources();
    client = StartClient(sim, link);
    return client != nullptr;
}

bool TFactoryViewRig::CutLink()
{
    // Serial is cut by stopping the simulator, which must make its port vanish; TCP is cut by
    // pointing the client at another port while the simulator keeps running.
    if (link == TLink::Rtu) {
        const QString port = sim.RtuPortName();
        sim.Stop();
        return !QFileInfo::exists(port);
    }
    static_cast<ModbusClientTcpip*>(client.get())->settings.port = refusing.Port();
    return refusing.Port() != 0;
}

bool TFactoryViewRig::Open()
{
    window = std::make_unique<TWorkWindow>(client.get(), QStringLiteral("Прибор"), nullptr);
    const TFamilyViewFactory::TView created = TFamilyViewFactory::Create(client.get(), &info, window.get());
    view = qobject_cast<QTabWidget*>(created.widget);
    if (!view || !qobject_cast<TMainWidgetBase*>(view))
        return false;
    window->SetMainWidget(created);
    ends = std::make_unique<TQueuedTaken>();
    for (TSettingsWidgetBase* page : Pages()) {
        ends->Watch(page, &TSettingsWidgetBase::SettingsUpdate);
        ends->Watch(page, &TSettingsWidgetBase::MakeSettingsEnable);
        ends->Watch(page, &TSettingsWidgetBase::SettingsDefault);
    }
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
}

QList<TSettingsWidgetBase*> TFactoryViewRig::Pages() const
{
    QList<TSettingsWidgetBase*> pages;
    for (int i = 0; i < view->count(); ++i)
        if (auto* page = qobject_cast<TSettingsWidgetBase*>(view->widget(i)))
            pages.append(page);
    return pages;
}

// An idle page alone is not enough: signals still queued could change it, so those must be taken
// first. Needs a successful Open, because Pages reads the view.
bool TFactoryViewRig::WaitForTransfers(int timeoutMs) const
{
    return WaitFor(
        [this] {
            if (ends && !ends->AllTaken())
                return false;
            for (TSettingsWidgetBase* page : Pages())
                if (page->IsTransferBusy() || !page->isEnabled())
                    return false;
            return true;
        },
        timeoutMs);
}

bool TFactoryViewRig::Modified() const
{
    bool modified = false;
    static_cast<TMainWidgetBase*>(view)->AreModifed(modified);
    return modified;
}

bool TFactoryViewRig::ResetFrom(TSettingsWidgetBase* page, TMessageBoxAnswerer& answerer)
{
    TQueuedTaken reset;
    reset.Watch(page, &TSettingsWidgetBase::SettingsDefault);
    // Arranged before the click, because a modal question would hold up the click until it is
    // answered.
    answerer.Answer(QMessageBox::Yes);
    QTest::mouseClick(FindButton(page, QStringLiteral("Сбросить")), Qt::LeftButton);
    return WaitFor([&reset] { return reset.Taken() > 0; }, 5000);
}

} // namespace familyrig
