#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QMainWindow>

#include <memory>
#include <vector>

#include "connection/TConnectionParams.h"
#include "connection/TFamilyViewFactory.h"
#include "modbus/ModbusClientBase.h"
#include "settings/TDevInfo.h"

class TButton;
class TConWidget;
class TMbrtuconWidget;
class TMbtcpipconWidget;
class TTab;
class TWorkSession;
class TWorkWindow;

// The first and permanent window: a serial and a network connection page
// and one connect button. Connecting identifies the instrument, opens the
// work window with its family view and hides this window until the work
// window closes.
class TConSelectWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int kWindowWidth = 640;
    static constexpr int kCloseButtonWidth = 40;
    static constexpr int kHeaderHeight = 30;

    explicit TConSelectWindow(QWidget* parent = nullptr);
    ~TConSelectWindow() override;

    // The view for `info`, created in `workWindow`, or a null widget when
    // the instrument is not supported.
    TFamilyViewFactory::TView CreateMainWidget(ModbusClientBase* client, TWorkWindow* workWindow,
                                               const TDevInfo* info);

    // True from "Подключить" until the identification has ended, including
    // the wait for the old work window to go.
    bool IsConnecting() const { return connecting || waitingForClose; }

public slots:
    void ConOpenButClick();
    void ConOpenButSetEnabled(bool enabled, int index);
    void OnConnectFinished(uint32_t error_code, ModbusClientBase::TRequest* prequest);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void OnTabChanged(int index);
    void OnRetiredRequestDone(uint32_t error_code, ModbusClientBase::TRequest* prequest);
    void OnWaitedWindowClosed();
    void OnWaitedWindowStays();
    void OnWaitedWindowGone();
    void OnBoxEnded();

private:
    TConWidget* CurrentPage() const;
    void Connect(TConWidget* page, const QString& choice);
    // The click's connection is made once `old` has closed and no box of
    // its view is open any more. The view goes on with the close it put off
    // once every transfer of its settings pages has ended, the save its
    // close question started or one under way before (a read, the logger's
    // clock write), and may close the window from inside the box that tells
    // of that end. A measurement poll under way does not put the close off:
    // the page withdraws what it queued and its running exchange ends
    // within the client's time-out.
    // A save that failed, or a close refused on the way, ends the click
    // with nothing connected.
    void WaitForClose(TWorkWindow* old, TConWidget* page, const QString& choice);
    // Makes the waited click's connection once the awaited window has
    // closed and no box of its view is open any more.
    void ConnectAfterWaitedClose();
    void StopWaiting();
    void StartRequest(ModbusClientBase::TRequest* request);
    void EndConnecting();
    void ShowConnectError(const QString& informativeText);
    static void ApplyLegacyIdentification(TDevInfo& info, const TDevInfo& legacy);

    // Frees a replaced connection's window once the client is done with its
    // view's requests, queued ones withdrawn first, and no box of the view
    // is open.
    void Retire(std::unique_ptr<TWorkSession> session);
    void DeleteIdleRetired();

    TConnectionParams params;
    TMbrtuconWidget* serialPage = nullptr;
    TMbtcpipconWidget* networkPage = nullptr;
    // Both identification requests land in these two buffers, side by side.
    TDevInfo devInfo{};
    TDevInfo legacyInfo{};
    std::unique_ptr<ModbusClientBase::TRequest> identRequest;
    std::unique_ptr<ModbusClientBase::TRequest> legacyRequest;
    ModbusClientBase* client = nullptr;
    TConWidget* connectPage = nullptr;
    // What was chosen in that page when "Подключить" was clicked.
    QString connectChoice;
    // The old work window a click waits for, with that click's page and choice.
    bool waitingForClose = false;
    // It has closed; the click may still wait for a box of its view.
    bool waitedWindowClosed = false;
    QPointer<TWorkWindow> waitingWindow;
    TConWidget* waitingPage = nullptr;
    QString waitingChoice;
    TTab* tab = nullptr;
    TButton* connectButton = nullptr;
    bool connecting = false;
    std::unique_ptr<TWorkSession> session;
    std::vector<std::unique_ptr<TWorkSession>> retired;
    QList<ModbusClientBase*> listenedClients;
};
