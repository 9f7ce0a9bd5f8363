#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSemaphore>

#include <algorithm>
#include <cstring>

#include "modbus/ModbusClientBase.h"
#include "support/CallbackRecorder.h"

// A client whose instrument answers before it is asked: inside AddRequest,
// in the requester's own thread, every watched request that is queued or
// running gets its buffer filled with the image held for its first
// register; the worker then only reports success and never touches a
// buffer. A page that reads a buffer before that request's completion sees
// the new bytes at once, where with a real client it would race the worker.
// Nothing completes before Watch, so no completion goes unrecorded.
class TEagerClient : public ModbusClientBase
{
public:
    TEagerClient() : ModbusClientBase(247, nullptr)
    {
        connect(this, &ModbusClientBase::requestAdded, this, &TEagerClient::Fill, Qt::DirectConnection);
    }
    ~TEagerClient() override
    {
        open.release();
        filled.release(1 << 20);
        Shutdown();
    }

    // The memory image a read from `firstRegister` lands.
    void SetImage(int firstRegister, const QByteArray& image) { images.insert(firstRegister, image); }
    // Fills the buffers of `requests` (a page's), and from now on records
    // every completion; called after the page has been built, the record
    // of a completion comes after the page has handled it.
    void Watch(const QList<TRequest*>& requests)
    {
        watched = requests;
        completions.Attach(this);
        open.release();
    }
    TCallbackRecorder& Completions() { return completions; }

protected:
    void Transaction() override
    {
        open.acquire();
        open.release();
        // A request's first exchange waits until the requester's thread has
        // filled the buffers: on a busy machine the worker could otherwise
        // finish the request before AddRequest got to fill it.
        if (current->offset == 0)
            filled.acquire();
        result = 0;
    }

private:
    void Fill()
    {
        for (TRequest* request : watched) {
            if (!IsBusy(request) || !images.contains(request->startRegister) || !request->data)
                continue;
            const QByteArray& image = images.value(request->startRegister);
            std::memcpy(request->data, image.constData(), size_t(std::min<int>(image.size(), request->size)));
        }
        filled.release();
    }

    QMap<int, QByteArray> images;
    QList<TRequest*> watched;
    TCallbackRecorder completions;
    QSemaphore open;
    // One permit per AddRequest, given once its buffers are filled.
    QSemaphore filled;
};
