/*
 * Attaches a fresh recorder before handing the request over, so that even a completion arriving at
 * once is recorded.
 */
#include "RunRequest.h"

#include "CallbackRecorder.h"

uint32_t RunRequest(ModbusClientBase* client, ModbusClientBase::TRequest* request, int timeoutMs)
{
    TCallbackRecorder recorder;
    recorder.Attach(client);
    client->AddRequest(request);
    if (!recorder.WaitFor(request, timeoutMs))
        return kNoCompletion;
    return recorder.CodeFor(request);
}
