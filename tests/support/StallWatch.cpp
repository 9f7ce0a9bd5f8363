#include "StallWatch.h"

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
    while (!stopping) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
        const qint64 now = SteadyNowMs();
        if (now - last > kNoticeMs) {
            std::lock_guard<std::mutex> lock(mutex);
            stalls.append({last, now});
        }
        last = now;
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

qint64 TStallWatch::LongestStall(qint64 fromMs, qint64 toMs)
{
    qint64 longest = 0;
    for (const TStall& stall : Overlapping(fromMs, toMs))
        longest = std::max(longest, stall.to - stall.from);
    return longest;
}

qint64 TStallWatch::StalledMs(qint64 fromMs, qint64 toMs)
{
    qint64 total = 0;
    for (const TStall& stall : Overlapping(fromMs, toMs))
        total += std::min(stall.to, toMs) - std::max(stall.from, fromMs);
    return total;
}

bool RunUnstalled(TStallWatch& watch, qint64 roomMs, int maxRuns, const std::function<void()>& tryOnce,
                  const std::function<QPair<qint64, qint64>()>& window)
{
    for (int run = 0; run < maxRuns; ++run) {
        tryOnce();
        const QPair<qint64, qint64> span = window();
        if (watch.LongestStall(span.first, span.second) < roomMs)
            return true;
    }
    return false;
}

