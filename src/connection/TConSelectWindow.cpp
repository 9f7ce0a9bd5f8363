#include "connection/TConSelectWindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSpacerItem>

#include "connection/TMbrtuconWidget.h"
#include "connection/TMbtcpipconWidget.h"
#include "connection/TWorkSession.h"
#include "connection/TWorkWindow.h"
#include "settings/items/TDevInfoItem.h"
#include "widgets/TButton.h"
#include "widgets/TFrame.h"
#include "widgets/TLabel.h"
#include "widgets/TOpenBoxes.h"
#include "widgets/TTab.h"

TConSelectWindow::TConSelectWindow(QWidget* parent) : QMainWindow(parent)
{
    serialPage = new TMbrtuconWidget(&params, this);
    networkPage = new TMbtcpipconWidget(&params, this);

    identRequest = std::make_unique<ModbusClientBase::TRequest>(&devInfo, int(sizeof(devInfo)), 3, 0, 6, 1);
    legacyRequest = std::make_unique<ModbusClientBase::TRequest>(&legacyInfo, int(sizeof(legacyInfo)), 4, 100, 6, 1);

    tab = new TTab(this);
    connectButton = new TButton(tr("Подключить"), TButton::Write, QStringLiteral(":/qrc/icons/connect_default.png"),
                                QStringLiteral(":/qrc/icons/connect_pressed.png"),
                                QStringLiteral(":/qrc/icons/connect_hover.png"),
                                QStringLiteral(":/qrc/icons/connect_disabled.png"), this);

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(tr("Конфигуратор"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* frame = new TFrame(1, this);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);

    auto* headerRow = new QHBoxLayout();
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    auto* header = new TLabel(tr("Kordan Zaroreridivu ") + QCoreApplication::applicationVersion(), TLabel::Header,
                              QStringLiteral(":/qrc/icons/logo_white.png"), frame);
    // The sizes a new window and a new label have before anything is shown.
    header->setFixedWidth(kWindowWidth - kCloseButtonWidth);
    auto* closeButton = new TButton(QStringLiteral(" "), TButton::Close, QStringLiteral(":/qrc/icons/close_default.png"),
                                    QStringLiteral(":/qrc/icons/close_pressed.png"),
                                    QStringLiteral(":/qrc/icons/close_hover.png"),
                                    QStringLiteral(":/qrc/icons/close_default.png"), frame);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setFixedWidth(kCloseButtonWidth);
    closeButton->setFixedHeight(kHeaderHeight + 14);
    headerRow->addWidget(header);
    headerRow->addWidget(closeButton);
    column->addLayout(headerRow);

    tab->setFixedWidth(kWindowWidth);
    tab->setStyleSheet(QStringLiteral("QTabWidget::tab-bar {left: %1px;}").arg(80));
    column->addWidget(tab);
    column->addItem(new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Minimum));
    column->addWidget(connectButton, 0, Qt::AlignHCenter);
    column->addItem(new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Minimum));
    setCentralWidget(frame);

    connect(closeButton, &QPushButton::clicked, this, &QWidget::close, Qt::QueuedConnection);
    connect(connectButton, &QPushButton::clicked, this, &TConSelectWindow::ConOpenButClick, Qt::QueuedConnection);
    connect(serialPage, &TMbrtuconWidget::MakeConnect, this, &TConSelectWindow::ConOpenButClick, Qt::QueuedConnection);
    connect(networkPage, &TMbtcpipconWidget::MakeConnect, this, &TConSelectWindow::ConOpenButClick,
            Qt::QueuedConnection);

    tab->AddTab(serialPage, tr("Последовательный порт"), QIcon(QStringLiteral(":/qrc/icons/modbus_default.png")),
                QIcon(QStringLiteral(":/qrc/icons/modbus_selected.png")),
                QIcon(QStringLiteral(":/qrc/icons/modbus_hover.png")));
    tab->AddTab(networkPage, tr("Сетевое подключение"), QIcon(QStringLiteral(":/qrc/icons/tcpip_default.png")),
                QIcon(QStringLiteral(":/qrc/icons/tcpip_selected.png")),
                QIcon(QStringLiteral(":/qrc/icons/tcpip_hover.png")));

    connect(serialPage, &TMbrtuconWidget::CanOpenSetEnabled, this, &TConSelectWindow::ConOpenButSetEnabled,
            Qt::QueuedConnection);
    connect(networkPage, &TMbtcpipconWidget::CanOpenSetEnabled, this, &TConSelectWindow::ConOpenButSetEnabled,
            Qt::QueuedConnection);
    connect(tab, &QTabWidget::currentChanged, this, &TConSelectWindow::OnTabChanged, Qt::QueuedConnection);
    // Comes queued already, once the code that opened the box has gone on.
    connect(TOpenBoxes::Notifier(), &TOpenBoxes::Ended, this, &TConSelectWindow::OnBoxEnded);
    // The first page became current before this connection existed.
    OnTabChanged(tab->currentIndex());
}

TConSelectWindow::~TConSelectWindow()
{
    // Freeing the old work window below must not end a wait on a window
    // that is going itself.
    StopWaiting();
    // Nothing a client may still be working on is freed: an identification
    // in progress is taken back or allowed to end, a replaced connection's
    // running request ends, and the last connection's requests, a save
    // started on closing its window among them, all complete. The clients
    // themselves go with their pages afterwards.
    if (client) {
        client->RemoveRequest(identRequest.get());
        client->RemoveRequest(legacyRequest.get());
        while (client->IsBusy(identRequest.get()) || client->IsBusy(legacyRequest.get()))
            QThread::msleep(5);
    }
    for (std::unique_ptr<TWorkSession>& old : retired) {
        old->Withdraw();
        old->WaitUntilIdle();
    }
    retired.clear();
    if (session) {
        session->WaitUntilIdle();
        session.reset();
    }
}

TConWidget* TConSelectWindow::CurrentPage() const
{
    return qobject_cast<TConWidget*>(tab->currentWidget());
}

void TConSelectWindow::OnTabChanged(int index)
{
    auto* page = qobject_cast<TConWidget*>(tab->widget(index));
    connectButton->setEnabled(page && page->CanOpen());
}

void TConSelectWindow::ConOpenButSetEnabled(bool enabled, int index)
{
    if (index == tab->currentIndex())
        connectButton->setEnabled(enabled);
}

void TConSelectWindow::ConOpenButClick()
{
    // A second trigger (a queued click, Enter in a page) while an
    // identification runs, or while the old window is still going, must
    // not start another one.
    if (IsConnecting())
        return;
    TConWidget* page = CurrentPage();
    if (!page || !page->CanOpen())
        return;
    const QString choice = page->Choice();
    // A work window still open goes the way its own close takes it (an open
    // editor stored, unsaved settings asked about) before another
    // connection can replace it; while it stays, nothing is connected.
    TWorkWindow* old = session ? session->Window() : nullptr;
    // A window whose close is under way already goes the way that close
    // takes it. One that shows a box of its view, a question or a notice,
    // is the engineer's to answer first, and the code that opened the box
    // goes on with that view afterwards. Either way this click leaves the
    // window alone and connects nothing.
    if (old && (old->IsClosing() || old->HasOpenBox()))
        return;
    if (old && old->isVisible() && !old->close()) {
        if (old->IsClosePutOff())
            WaitForClose(old, page, choice);
        return;
    }
    Connect(page, choice);
}

void TConSelectWindow::Connect(TConWidget* page, const QString& choice)
{
    connectPage = page;
    connectChoice = choice;
    client = page->ClientFor(choice);
    connect(client, &ModbusClientBase::Callback, this, &TConSelectWindow::OnConnectFinished,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    StartRequest(identRequest.get());
}

void TConSelectWindow::WaitForClose(TWorkWindow* old, TConWidget* page, const QString& choice)
{
    waitingForClose = true;
    waitingWindow = old;
    waitingPage = page;
    waitingChoice = choice;
    // Nothing here changes meanwhile: the click has chosen. The old window
    // restores any override cursor on its way out, so none is set yet.
    setEnabled(false);
    connect(old, &TWorkWindow::windowClosed, this, &TConSelectWindow::OnWaitedWindowClosed, Qt::QueuedConnection);
    connect(old, &TWorkWindow::closeAbandoned, this, &TConSelectWindow::OnWaitedWindowStays, Qt::QueuedConnection);
    // A window deleted meanwhile says neither; the click would wait for ever.
    connect(old, &QObject::destroyed, this, &TConSelectWindow::OnWaitedWindowGone);
}

void TConSelectWindow::StopWaiting()
{
    if (waitingWindow) {
        disconnect(waitingWindow, &TWorkWindow::windowClosed, this, &TConSelectWindow::OnWaitedWindowClosed);
        disconnect(waitingWindow, &TWorkWindow::closeAbandoned, this, &TConSelectWindow::OnWaitedWindowStays);
        disconnect(waitingWindow, &QObject::destroyed, this, &TConSelectWindow::OnWaitedWindowGone);
    }
    waitingForClose = false;
    waitedWindowClosed = false;
    waitingWindow = nullptr;
    waitingPage = nullptr;
    waitingChoice.clear();
}

void TConSelectWindow::OnWaitedWindowClosed()
{
    if (!waitingWindow || sender() != waitingWindow)
        return;
    waitedWindowClosed = true;
    ConnectAfterWaitedClose();
}

void TConSelectWindow::OnBoxEnded()
{
    ConnectAfterWaitedClose();
    DeleteIdleRetired();
}

void TConSelectWindow::ConnectAfterWaitedClose()
{
    TWorkWindow* old = waitingWindow;
    if (!old || !waitedWindowClosed)
        return;
    // The view may have closed its window from inside a box of its own: the
    // notice that the transfer the click waited for has ended. The code that
    // opened the box goes on with the view once it is answered.
    if (old->HasOpenBox())
        return;
    TConWidget* page = waitingPage;
    const QString choice = waitingChoice;
    StopWaiting();
    // Only the close this click asked for connects; a window that is back
    // on screen by now has not gone.
    if (old->isVisible()) {
        setEnabled(true);
        return;
    }
    Connect(page, choice);
}

void TConSelectWindow::OnWaitedWindowStays()
{
    if (!waitingWindow || sender() != waitingWindow)
        return;
    // The save failed or the close was refused: the click ends here, and a
    // later close of that window by hand connects nothing.
    StopWaiting();
    setEnabled(true);
}

void TConSelectWindow::OnWaitedWindowGone()
{
    // Only the awaited window is connected here, and it is half destroyed:
    // nothing may look at it as a work window any more.
    if (!waitingForClose)
        return;
    // Its connections go with it; nothing is asked of a window half gone.
    waitingWindow = nullptr;
    StopWaiting();
    setEnabled(true);
    // It went without windowClosed, which would have brought this window
    // back: without it nothing might be left on screen.
    show();
}

void TConSelectWindow::StartRequest(ModbusClientBase::TRequest* request)
{
    connecting = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    QCoreApplication::processEvents();
    client->AddRequest(request);
}

void TConSelectWindow::EndConnecting()
{
    connecting = false;
    setEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TConSelectWindow::ApplyLegacyIdentification(TDevInfo& info, const TDevInfo& legacy)
{
    // The legacy buffer holds input registers 100..105 in the landed order of
    // the identification record: register 101 where the record keeps
    // register 1, 100 where it keeps 0, then 103, 102, 105, 104.
    const uint16_t reg101 = legacy.Register1;
    const uint16_t reg102 = legacy.FirmwareVersion;
    const uint16_t reg103 = legacy.SerialHigh;
    const uint16_t reg104 = legacy.SerialLow;
    const uint16_t reg105 = legacy.Register5;
    info.DeviceType = reg101;
    info.FirmwareVersion = uint16_t((reg102 & 0x000F) * 4096 + (reg103 & 0x0FFF));
    info.SerialHigh = reg104;
    info.SerialLow = reg105;
}

void TConSelectWindow::OnConnectFinished(uint32_t error_code, ModbusClientBase::TRequest* prequest)
{
    if (prequest != identRequest.get() && prequest != legacyRequest.get())
        return;
    if (!connecting || sender() != client)
        return;
    if (prequest == legacyRequest.get())
        ApplyLegacyIdentification(devInfo, legacyInfo);

    disconnect(client, &ModbusClientBase::Callback, this, &TConSelectWindow::OnConnectFinished);
    EndConnecting();
    // The page the connection was made through; the window was disabled
    // meanwhile, so it is also the current one.
    TConWidget* page = connectPage;

    if (error_code != 0) {
        ShowConnectError(ModbusClientBase::ErrorText(error_code));
        return;
    }

    if (page)
        page->OnConnectedTo(connectChoice);

    if (session)
        Retire(std::move(session));
    // The view reads the record for as long as it lives: it gets a copy of
    // its own, which the next identification cannot overwrite.
    session = std::make_unique<TWorkSession>(client, devInfo);
    auto* workWindow = new TWorkWindow(client, TDevInfoItem::DeviceName(session->Info()), nullptr);
    session->SetWindow(workWindow);

    const TFamilyViewFactory::TView view = CreateMainWidget(client, workWindow, session->Info());
    if (view.widget) {
        session->SetRequests(view.requests);
        workWindow->SetMainWidget(view);
        connect(workWindow, &TWorkWindow::windowClosed, this, &QWidget::show);
        workWindow->show();
        hide();
        return;
    }

    // An empty work window has nothing a client could be using.
    session.reset();
    if (prequest == identRequest.get()) {
        connect(client, &ModbusClientBase::Callback, this, &TConSelectWindow::OnConnectFinished,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        StartRequest(legacyRequest.get());
        return;
    }
    ShowConnectError(tr("Устройство %1 не поддерживается").arg(TDevInfoItem::DeviceName(&devInfo)));
}

TFamilyViewFactory::TView TConSelectWindow::CreateMainWidget(ModbusClientBase* client, TWorkWindow* workWindow,
                                                             const TDevInfo* info)
{
    return TFamilyViewFactory::Create(client, info, workWindow);
}

void TConSelectWindow::ShowConnectError(const QString& informativeText)
{
    QMessageBox box(QMessageBox::Critical, QString(), tr("Ошибка при подключении"), QMessageBox::Ok, this);
    box.setInformativeText(informativeText);
    box.setDefaultButton(QMessageBox::Ok);
    TOpenBoxes::Exec(box);
}

void TConSelectWindow::closeEvent(QCloseEvent* event)
{
    if (connecting || !isEnabled()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TConSelectWindow::Retire(std::unique_ptr<TWorkSession> old)
{
    if (TWorkWindow* window = old->Window()) {
        window->disconnect();
        window->hide();
    }
    old->Withdraw();
    // Told of every completion of the old client before asking whether the
    // view is idle, so the completion that ends its last request is not missed.
    connect(old->Client(), &ModbusClientBase::Callback, this, &TConSelectWindow::OnRetiredRequestDone,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    if (!listenedClients.contains(old->Client()))
        listenedClients.append(old->Client());
    retired.push_back(std::move(old));
    DeleteIdleRetired();
}

void TConSelectWindow::OnRetiredRequestDone(uint32_t, ModbusClientBase::TRequest*)
{
    DeleteIdleRetired();
}

void TConSelectWindow::DeleteIdleRetired()
{
    for (auto it = retired.begin(); it != retired.end();) {
        if ((*it)->IsBusy() || (*it)->HasOpenBox())
            ++it;
        else
            it = retired.erase(it);
    }
    // Stop listening to clients that no longer carry a replaced view's work.
    for (int i = listenedClients.size() - 1; i >= 0; --i) {
        ModbusClientBase* c = listenedClients.at(i);
        bool used = false;
        for (const std::unique_ptr<TWorkSession>& old : retired)
            used = used || old->Client() == c;
        if (!used) {
            disconnect(c, &ModbusClientBase::Callback, this, &TConSelectWindow::OnRetiredRequestDone);
            listenedClients.removeAt(i);
        }
    }
}
