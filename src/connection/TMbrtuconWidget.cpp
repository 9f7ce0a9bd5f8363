/*
 * Builds the serial page and keeps its port list current. CheckPorts() runs once from the
 * constructor and then on the timer, leaving either the port chooser or the alert visible; the
 * hidden flag it sets on the chooser is what CanOpen() later reads. Return or Enter in the list
 * emits MakeConnect. ClientFor() turns an entry, such as the one Choice() returns, into settings
 * for the page's single client.
 */
#include "connection/TMbrtuconWidget.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>

#include "connection/TConnectionParams.h"
#include "connection/TSerialPortList.h"
#include "modbus/ModbusClientSerial.h"
#include "widgets/TLabel.h"

TMbrtuconWidget::TMbrtuconWidget(TConnectionParams* params, QWidget* parent)
    : TConWidget(parent), params(params)
{
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(new QSpacerItem(10, 10));
    layout->addWidget(new TLabel(tr("Подключение через последовательный порт.<br>Убедитесь, что прибор установлен на выбранном порту."),
                                 TLabel::Info, QStringLiteral(":/qrc/icons/info.png"), this));
    layout->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Expanding));
    alert = new TLabel(tr("Последовательные порты не обнаружены."), TLabel::Error,
                       QStringLiteral(":/qrc/icons/alert.png"), this);
    alert->hide();
    alert->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    layout->addWidget(alert);

    body = new QWidget(this);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addItem(new QSpacerItem(50, 10));
    portColumn = new QVBoxLayout();
    portColumn->setContentsMargins(0, 0, 0, 0);
    portColumn->addWidget(new QLabel(QStringLiteral("<div align=\"center\">") + tr("Выберите порт") + QStringLiteral("</div>"), body),
                          0, Qt::AlignHCenter);
    portCombo = new QComboBox(body);
    portCombo->setFixedWidth(460);
    // The page sees the combo's events before the combo does, which lets eventFilter() take Return
    // and Enter for connecting.
    portCombo->installEventFilter(this);
    portColumn->addWidget(portCombo, 0, Qt::AlignHCenter);
    bodyLayout->addLayout(portColumn);
    // Every serial connection talks to slave 247: there is no address input,
    // so this column stays empty.
    slaveColumn = new QVBoxLayout();
    slaveColumn->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addLayout(slaveColumn);
    bodyLayout->addItem(new QSpacerItem(50, 10));
    layout->addWidget(body);

    client = std::make_unique<ModbusClientSerial>();
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &TMbrtuconWidget::CheckPorts, Qt::QueuedConnection);

    // This first scan sets the page's state before it is shown. Its CanOpenSetEnabled goes out
    // before an owner can have connected to it, so an owner reads the initial state from
    // CanOpen().
    CheckPorts();
    timer->start(kRescanMs);
}

TMbrtuconWidget::~TMbrtuconWidget() = default;

void TMbrtuconWidget::CheckPorts()
{
    const QStringList entries = TSerialPortList::Entries();

    // An unchanged list is left alone, so an open popup and the user's choice survive the rescan.
    // An empty list is not compared: at the first call the combo is empty too, and 0 == 0 would
    // return before the alert is shown and the chooser hidden.
    if (!entries.isEmpty() && entries.size() == portCombo->count()) {
        bool same = true;
        for (int i = 0; i < entries.size() && same; ++i)
            same = portCombo->itemText(i) == entries.at(i);
        if (same)
            return;
    }

    // Refilling an emptied combo makes its first entry current, whichever port was chosen before.
    portCombo->clear();
    portCombo->addItems(entries);

    const int n = portCombo->count();
    alert->setVisible(n == 0);
    body->setVisible(n > 0);
    emit CanOpenSetEnabled(n > 0, kPageIndex);
}

QString TMbrtuconWidget::Choice() const
{
    return portCombo->currentText();
}

// The same settings go to the shared params and to the client, so both describe one connection.
// The returned client stays owned by the page and must not be deleted by the caller.
ModbusClientBase* TMbrtuconWidget::ClientFor(const QString& choice)
{
    params->addressAndMode = kAddressAndMode;
    client->SetAddressAndMode(kAddressAndMode);

    ModbusClientSerial::TSettings serial;
    serial.portName = TSerialPortList::PortNameOf(choice);
    serial.baudRate = 115200;
    serial.dataBits = 8;
    serial.parity = 0;
    serial.stopBits = 1;
    serial.flowControl = 0;
    serial.timeoutMs = 1000;
    params->serial = serial;
    client->settings = serial;
    return client.get();
}

bool TMbrtuconWidget::CanOpen()
{
    // The chooser's own hidden flag, not its visibility on screen: the answer
    // must not depend on whether the window is shown at the moment.
    return !body->isHidden();
}

void TMbrtuconWidget::OnConnectedTo(const QString&)
{
}

bool TMbrtuconWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == portCombo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (CanOpen())
                emit MakeConnect();
            // The key is consumed even when no connection can be opened, so the combo never
            // handles it.
            return true;
        }
    }
    return TConWidget::eventFilter(watched, event);
}
