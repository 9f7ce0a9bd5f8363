/*
 * Provides the benchmarks' order statistics and one timed transfer through a client. The
 * statistics sort their own copy of the values and need at least one. ProgramTransfer hands a
 * request to the client, then runs an event loop in the calling thread until the callback for that
 * request arrives.
 */
#include "BenchSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>

#include <algorithm>

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    // Rounds to the nearest rank: 51 values at 0.25 give 0.25 * 50 + 0.5 = 13, so values[13].
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

double ProgramTransfer(ModbusClientBase& client, uint8_t function, uint16_t firstRegister, int chunk,
                       QByteArray& buffer, uint32_t* code)
{
    ModbusClientBase::TRequest request(buffer.data(), buffer.size(), function, firstRegister,
                                       uint16_t(buffer.size() / 2), 3);
    request.bytesPerRequest = uint32_t(std::min(chunk, int(buffer.size())));
    QEventLoop loop;
    // Queued, so a result reported before exec() starts waits for the loop instead of quitting it
    // too early.
    const auto connection = QObject::connect(&client, &ModbusClientBase::Callback, &loop,
        [&](uint32_t result, ModbusClientBase::TRequest* done) {
            if (done == &request) {
                *code = result;
                loop.quit();
            }
        }, Qt::QueuedConnection);
    QElapsedTimer elapsed;
    elapsed.start();
    client.AddRequest(&request);
    loop.exec();
    const double ms = elapsed.nsecsElapsed() / 1e6;
    QObject::disconnect(connection);
    return ms;
}
