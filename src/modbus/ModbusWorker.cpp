#include "modbus/ModbusWorker.h"

#include <algorithm>

// A request the master cannot put on the wire (no bytes, no bytes per
// exchange, or half a register) ends without an exchange with "error writing
// data to the port": nothing was written. An exchange that did write goes on
// to wait for its answer and never ends with this code, and it does not read
// as the instrument refusing the values, as "invalid data value" would.
static constexpr uint32_t kUnservableRequestCode = 25;

namespace {

// Length of the first exchange in the worker's units (two per register or
// input), 0 when the request cannot be served.
uint32_t FirstChunk(const ModbusClientBase::TRequest& request)
{
    const uint32_t size = uint32_t(request.size);
    if (request.function == 2) {
        // `size` counts bytes of bits: the buffer holds eight inputs a byte.
        const uint64_t inputs = std::min<uint64_t>(request.bytesPerRequest / 2, 8ull * size);
        return uint32_t(2 * inputs);
    }
    // Registers come whole: an odd byte would be read into nowhere or
    // written from nowhere.
    const uint32_t chunk = std::min(request.bytesPerRequest, size);
    return (size & 1u) || (chunk & 1u) ? 0 : chunk;
}

} // namespace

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
    request->frameWritten = false;
    request->offset = 0;
    request->chunk = request->size > 0 ? FirstChunk(*request) : 0;
    request->rxData.clear();

    if (request->chunk == 0) {
        client->result = kUnservableRequestCode;
        client->FinishRequest(request, client->result);
        return;
    }
    // A read of discrete inputs is one exchange: its buffer is filled by bits,
    // not by the worker's two bytes per input.
    const uint32_t size = request->function == 2 ? request->chunk : uint32_t(request->size);
    const int attempts = request->attempts < 1 ? 1 : request->attempts;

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
