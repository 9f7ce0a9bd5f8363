#include "StallWatch.h"

#include "RunQueueWait.h"
#include "SteadyClock.h"

#include <QtCore/QPair>

#include <algorithm>

namespace {
constexpr int kTickMs = 2;
// A gap this much longer than a tick is the process, or the watch, held up.
constexpr qint64 kNoticeMs = 20;
}

TStallWatch::TStallWatch()
{
    lastLook = SteadyNowMs();
    thread = std::thread([this] { Run(); });
}

TStallWatch::~TStallWatch()
{
    stopping = true;
    thread.join();
}

void TStallWatch::Run()
{
    qint64 last = SteadyNowMs();
    qint64 lastQueued = RunQueueWaitMs();
    while (!stopping) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
        const qint64 now = SteadyNowMs();
        // Time the watch itself waited for a processor is no stop of the
        // process: on a busy machine it would count every late wake-up.
        const qint64 queued = RunQueueWaitMs();
        const qint64 waitedForCpu = queued >= 0 && lastQueued >= 0 ? queued - lastQueued : 0;
        const qint64 stoodUntil = now - waitedForCpu;
        if (stoodUntil - last > kNoticeMs) {
            std::lock_guard<std::mutex> lock(mutex);
            stalls.append({last, stoodUntil});
        }
        last = now;
        lastQueued = queued;
        lastLook = now;
    }
}

QList<TStallWatch::TStall> TStallWatch::Overlapping(qint64 fromMs, qint64 toMs)
{
    // A stall that is still going on at toMs shows only once it is over.
    while (lastLook.load() <= toMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
    QList<TStall> found;
    std::lock_guard<std::mutex> lock(mutex);
    for (const TStall& stall : stalls) {
        if (stall.to > fromMs && stall.from < toMs)
            found.append(stall);
    }
    return found;
}

qint64 TStallWatch::StalledMs(qint64 fromMs, qint64 toMs)
{
    qint64 total = 0;
    for (const TStall& stall : Overlapping(fromMs, toMs))
        total += std::min(stall.to, toMs) - std::max(stall.from, fromMs);
    return total;
}
