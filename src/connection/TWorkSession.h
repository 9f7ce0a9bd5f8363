#pragma once

#include <QtCore/QPointer>

#include <functional>

#include "connection/TFamilyViewFactory.h"
#include "settings/TDevInfo.h"

class ModbusClientBase;
class TWorkWindow;

// One successful connection: its client, its own copy of the
// identification record (which its view reads for as long as it lives),
// its work window and the requests of the view in that window. Deleting
// the session deletes the window; the owner first makes sure none of the
// view's requests is queued or running.
class TWorkSession
{
public:
    TWorkSession(ModbusClientBase* client, const TDevInfo& info);
    ~TWorkSession();
    TWorkSession(const TWorkSession&) = delete;
    TWorkSession& operator=(const TWorkSession&) = delete;

    ModbusClientBase* Client() const { return client; }
    const TDevInfo* Info() const { return &info; }

    TWorkWindow* Window() const { return window; }
    void SetWindow(TWorkWindow* workWindow) { window = workWindow; }
    void SetRequests(std::function<TFamilyViewFactory::TRequestList()> list) { requests = std::move(list); }

    // Takes every queued request of the view out of the client's queue; a
    // running one goes on to its end.
    void Withdraw();
    // True while one of the view's requests is queued or running.
    bool IsBusy() const;
    // A box of the view is open: the window may be freed only once its
    // loop has returned, whatever the requests.
    bool HasOpenBox() const;
    // Blocks until no request of the view is queued or running; each
    // exchange is bounded by its transport's timeouts.
    void WaitUntilIdle() const;

private:
    TFamilyViewFactory::TRequestList Requests() const;

    ModbusClientBase* client;
    const TDevInfo info;
    QPointer<TWorkWindow> window;
    std::function<TFamilyViewFactory::TRequestList()> requests;
};
