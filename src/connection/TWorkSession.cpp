/*
 * Ties a client to its work window and fetches the view's request list anew for each operation, so
 * no stored list can go out of date.
 */
#include "connection/TWorkSession.h"

#include <QtCore/QThread>

#include "connection/TWorkWindow.h"
#include "modbus/ModbusClientBase.h"

TWorkSession::TWorkSession(ModbusClientBase* client, const TDevInfo& info) : client(client), info(info)
{
}

TWorkSession::~TWorkSession()
{
    // The QPointer is null if the window has already been destroyed, and the delete then does
    // nothing.
    delete window.data();
}

TFamilyViewFactory::TRequestList TWorkSession::Requests() const
{
    return (requests && window) ? requests() : TFamilyViewFactory::TRequestList();
}

void TWorkSession::Withdraw()
{
    for (ModbusClientBase::TRequest* request : Requests())
        client->RemoveRequest(request);
}

bool TWorkSession::IsBusy() const
{
    for (const ModbusClientBase::TRequest* request : Requests()) {
        if (client->IsBusy(request))
            return true;
    }
    return false;
}

bool TWorkSession::HasOpenBox() const
{
    return window && window->HasOpenBox();
}

void TWorkSession::WaitUntilIdle() const
{
    while (IsBusy())
        QThread::msleep(5);
}
