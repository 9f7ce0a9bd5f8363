#include "modbus/ModbusWorker.h"

// A request that cannot describe a transfer (no bytes, or no bytes per
// exchange) ends with "invalid data value", the answer a Modbus server gives
// to a zero quantity, without reaching the wire.
static constexpr uint32_t kInvalidRequestCode = 3;

ModbusWorker::ModbusWorker(ModbusClientBase* client) : client(client)
{
}

void ModbusWorker::processQueue()
{
    while (ModbusClientBase::TRequest* request = client->TakeNext())
        ProcessRequest(request);
}

void ModbusWorker::ProcessRequest(ModbusClientBase::TRequest* request)
{
    client->current = request;
    request->offset = 0;
    request->chunk = request->bytesPerRequest;
    request->rxData.clear();

    if (request->size <= 0 || request->bytesPerRequest == 0) {
        client->result = kInvalidRequestCode;
        client->FinishRequest(request, client->result);
        return;
    }
    const uint32_t size = uint32_t(request->size);
    const int attempts = request->attempts < 1 ? 1 : request->attempts;
    // Asking for more than the buffer holds would fetch registers that cannot
    // be stored: the whole buffer goes in one exchange instead (a lone input
    // or odd byte still asks for its whole register).
    const uint32_t whole = size + (size & 1u);
    if (request->chunk > whole)
        request->chunk = whole;

    int failedTries = 0;
    while (request->offset < size) {
        client->Transaction();
        if (client->result != 0) {
            if (failedTries + 1 >= attempts)
                break;
            ++failedTries;
            continue;
        }
        if (request->chunk != request->bytesPerRequest)
            break;
        request->offset += request->chunk;
        if (request->offset >= size)
            request->chunk = 0;
        else if (uint64_t(request->offset) + request->chunk > size)
            request->chunk = size - request->offset;
        client->ChunkPause();
        failedTries = 0;
    }
    client->FinishRequest(request, client->result);
}
