/*
 * Shows the settings tree that fits the connected logger and adds a button that sets its clock.
 * The base class receives the chosen block and its size, and the tree is then built from the same
 * type word. A click queues one clock write and disables the settings; the client's completion
 * signal enables them again and reports the result. The pending flag spans that interval and keeps
 * a second write from starting.
 */
#include "families/qiv/TSettingsWidget.h"

#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMessageBox>

#include <algorithm>

#include "families/qiv/QivBlockChoice.h"
#include "families/qiv/QivDeviceType.h"
#include "families/qiv/TLiteSettingsTree.h"
#include "families/qiv/TLteSettingsTree.h"
#include "families/qiv/TRsSettingsTree.h"
#include "families/qiv/TWifiSettingsTree.h"
#include "widgets/TButton.h"
#include "widgets/TOpenBoxes.h"

namespace TQiv {

namespace {

// This is the Modbus function Write Multiple Registers; the 32-bit clock value needs two 16-bit
// registers.
constexpr uint8_t WriteMultiple = 16;
constexpr uint16_t ClockRegister = 1006;
constexpr int ClockAttempts = 3;
// Large blocks travel in exchanges of at most 112 registers.
constexpr int MaxBytesPerExchange = 224;

} // namespace

TSettingsWidget::TSettingsWidget(ModbusClientBase* client, const char* deviceDescriptor,
                                 TQivSettingsBlock::Lite2* lite2, TQivSettingsBlock::Lite3* lite3,
                                 TQivSettingsBlock::Rs2* rs2, TQivSettingsBlock::Rs3* rs3,
                                 TQivSettingsBlock::Lte2* lte2, TQivSettingsBlock::Lte3* lte3,
                                 TQivSettingsBlock::Wifi2* wifi2, TQivSettingsBlock::Wifi3* wifi3, QWidget* parent)
    : TSettingsWidgetBase(client,
                          ChooseBlock(deviceDescriptor, lite2, lite3, rs2, rs3, lte2, lte3, wifi2, wifi3).block,
                          ChooseBlock(deviceDescriptor, lite2, lite3, rs2, rs3, lte2, lte3, wifi2, wifi3).size,
                          parent)
    , client(client)
    , clientGuard(client)
{
    // One request object serves every click; it refers to the member clockValue, which is refilled
    // before each queueing.
    clockRequest = new ModbusClientBase::TRequest(&clockValue, int(sizeof clockValue), WriteMultiple, ClockRegister,
                                                  2, ClockAttempts);
    setTimeButton = new TButton(tr("Уст.время"), 0, QString(), QString(), QString(), QString(), this);
    // The queued connection runs the slot from this page's event loop, even when the signal is
    // emitted in another thread.
    if (client)
        connect(client, &ModbusClientBase::Callback, this, &TSettingsWidget::OnModbusRsFinished,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    buttonLayout->insertWidget(0, setTimeButton, 0, Qt::AlignLeft);
    connect(setTimeButton, &QPushButton::clicked, this, &TSettingsWidget::OnSetTimeClick, Qt::QueuedConnection);

    const uint16_t type = DeviceTypeOf(deviceDescriptor);
    const bool co2 = IsQivCo2Model(type);
    const bool sensor = IsQivOption80(type);
    // Each tree gets both channel layouts and picks one by the CO2 flag. The networked trees take
    // the cloud flag where the other two take the alarm flag.
    switch (QivVariant(type)) {
    case TQivVariant::Lte:
        tree = new TLteSettingsTree(lte2, lte3, co2, sensor, IsQivCloud(type), this);
        break;
    case TQivVariant::Wifi:
        tree = new TWifiSettingsTree(wifi2, wifi3, co2, sensor, IsQivCloud(type), this);
        break;
    case TQivVariant::Rs485:
        tree = new TRsSettingsTree(rs2, rs3, co2, sensor, IsQivAlarmModel(type), this);
        break;
    case TQivVariant::None:
    default:
        tree = new TLiteSettingsTree(lite2, lite3, co2, sensor, IsQivAlarmModel(type), this);
        break;
    }
    SetSettingsWidget(tree);

    // RS-485 blocks of up to 224 bytes still fit one exchange, while an 884-byte Wi-Fi block needs
    // four.
    request->bytesPerRequest = uint32_t(std::min(settingsSize, MaxBytesPerExchange));
}

TSettingsWidget::~TSettingsWidget()
{
    // clockValue is this page's member: the clock write may not outlive it.
    // Its exchange is bounded by the transport's time-outs.
    if (ModbusClientBase* c = clientGuard.data()) {
        // The request is withdrawn first and then waited for, because deleting it while the client
        // is still busy with it would pull the buffer from under the exchange.
        c->RemoveRequest(clockRequest);
        while (c->IsBusy(clockRequest))
            QThread::msleep(2);
    }
    // With the page gone, the completion slot will not run, so a wait cursor left by a pending
    // write is removed here.
    if (clockPending && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    delete clockRequest;
}

uint32_t TSettingsWidget::ClockValue(const QDateTime& local)
{
    // The local clock reading is relabelled as UTC, not converted, so the logger shows wall-clock
    // time. At 12:00 in a UTC+3 zone the value is that of 12:00 UTC, 10800 seconds above the true
    // UTC time.
    const QDateTime wallClockAsUtc(local.date(), local.time(), Qt::UTC);
    return uint32_t(wallClockAsUtc.toSecsSinceEpoch());
}

void TSettingsWidget::OnSetTimeClick()
{
    // A request may be queued again only after its completion, and the
    // page's own transfer has the page to itself.
    if (!client || clockPending || IsTransferBusy() || client->IsBusy(clockRequest))
        return;
    if (!QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
    emit MakeSettingsDisable();
    clockValue = ClockValue(QDateTime::currentDateTime());
    // Value and flag are set before queueing, since the exchange may begin as soon as the request
    // is added.
    clockPending = true;
    client->AddRequest(clockRequest);
}

void TSettingsWidget::OnModbusRsFinished(uint32_t error_code, ModbusClientBase::TRequest* prequest)
{
    // The client's signal also reports requests other than the clock write, and those are dropped
    // here.
    if (prequest != clockRequest || !clockPending)
        return;
    // The flag is cleared before the message box opens, because the box runs its own event loop in
    // which further events reach this page.
    clockPending = false;
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    emit MakeSettingsEnable();

    if (error_code != 0) {
        tree->ShowError(tr("Ошибка связи"));
        return;
    }
    QMessageBox box(QMessageBox::Information, QString(), tr("Время установлено"), QMessageBox::Ok, this);
    box.setInformativeText(QString());
    box.setDefaultButton(QMessageBox::Ok);
    TOpenBoxes::Exec(box);
    // A block that holds no settings stays out of sight: the clock write
    // says nothing about it.
    if (!IsBlockFilled())
        return;
    tree->Widget()->show();
    tree->Refresh();
}

} // namespace TQiv
