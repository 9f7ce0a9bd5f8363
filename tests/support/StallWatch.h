#pragma once

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QtGlobal>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// Notices when this process stood still: a thread that wakes every couple
// of milliseconds keeps every gap between its wake-ups that was far longer
// than asked for. A shared machine stops a whole process now and then, and
// with it the test's instrument and the client alike; every deadline that
// fell due meanwhile then fires at once, in any order. A test whose case
// rests on the order of two moments some way apart asks the watch whether
// the process stood still for that long around them: if so, that run of the
// case proves nothing either way.
class TStallWatch
{
public:
    TStallWatch();
    ~TStallWatch();
    TStallWatch(const TStallWatch&) = delete;
    TStallWatch& operator=(const TStallWatch&) = delete;

    // The longest time the process stood still that overlaps [fromMs, toMs]
    // (SteadyNowMs() times); waits until the watch has looked past toMs.
    qint64 LongestStall(qint64 fromMs, qint64 toMs);
    // How long the process stood still in all within [fromMs, toMs].
    qint64 StalledMs(qint64 fromMs, qint64 toMs);

private:
    struct TStall
    {
        qint64 from;
        qint64 to;
    };
    void Run();
    QList<TStall> Overlapping(qint64 fromMs, qint64 toMs);

    std::atomic<bool> stopping{false};
    std::atomic<qint64> lastLook{0};
    std::mutex mutex;
    QList<TStall> stalls;
    std::thread thread;
};

// Runs `tryOnce` until one run of it had the machine to itself around its
// case: `window` gives the span of that run's case (SteadyNowMs() times) and
// is asked after the run. A run is taken when nothing stood still there for
// `roomMs` or longer; true then, false when no run of `maxRuns` was.
bool RunUnstalled(TStallWatch& watch, qint64 roomMs, int maxRuns, const std::function<void()>& tryOnce,
                  const std::function<QPair<qint64, qint64>()>& window);
