#include "connection/TWorkWindow.h"

#include "modbus/ModbusClientBase.h"
#include "modbus/ModbusClientSerial.h"
#include "modbus/ModbusClientTcpip.h"
#include "widgets/TOpenBoxes.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

// The letter after "Соединение" in both titles is a Latin c.
TWorkWindow::TWorkWindow(ModbusClientBase* client, const QString& deviceName, QWidget* parent)
    : QMainWindow(parent), client(client)
{
    QString title;
    const auto* tcp = dynamic_cast<const ModbusClientTcpip*>(client);
    if (tcp && tcp->mbapMode == 1) {
        title = tr("Соединение c %1 через TCP/IP - ").arg(deviceName) + tcp->settings.host
            + tr(" : %1").arg(tcp->settings.port);
    } else {
        const auto* serial = dynamic_cast<const ModbusClientSerial*>(client);
        title = tr("Соединение c %1 через последовательный порт - ").arg(deviceName)
            + (serial ? serial->settings.portName : QString());
    }
    setWindowTitle(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWindowModality(Qt::WindowModal);
}

void TWorkWindow::SetMainWidget(QWidget* view)
{
    TFamilyViewFactory::TView plain;
    plain.widget = view;
    SetMainWidget(plain);
}

void TWorkWindow::SetMainWidget(const TFamilyViewFactory::TView& created)
{
    QWidget* view = created.widget;
    if (!view)
        return;
    mainWidget = view;
    viewPutsCloseOff = created.closePutOff;
    if (created.onCloseAbandoned)
        created.onCloseAbandoned(this, [this] { emit closeAbandoned(); });
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view, 0, Qt::AlignHCenter);
    setCentralWidget(central);

    setFixedWidth(view->width());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(width(), int(0.8 * screen->availableGeometry().height()));
}

bool TWorkWindow::IsClosePutOff() const
{
    return mainWidget && viewPutsCloseOff && viewPutsCloseOff();
}

bool TWorkWindow::IsClosing() const
{
    return closing;
}

bool TWorkWindow::HasOpenBox() const
{
    return TOpenBoxes::AnyIn(this);
}

void TWorkWindow::closeEvent(QCloseEvent* event)
{
    // A close that comes in while the view's close is on its way (one of
    // its questions open) is that close's to decide: the view, closing
    // already, would only say yes to it.
    if (closing) {
        event->ignore();
        return;
    }
    // A view that is still busy (a save it started on close) may refuse;
    // the window then stays, and the connection window stays hidden.
    closing = true;
    const bool viewClosed = !mainWidget || mainWidget->close();
    closing = false;
    if (!viewClosed) {
        event->ignore();
        return;
    }
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // Show the connection window before this one goes, so that the program
    // always keeps a visible window and does not end.
    emit windowClosed();
    QMainWindow::closeEvent(event);
}
