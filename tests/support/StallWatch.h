#pragma once

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>

// Notices when this process stood still: a thread that wakes every couple
// of milliseconds keeps every gap between its wake-ups that was far longer
// than asked for. A shared machine stops a whole process now and then, and
// with it the test's peer and the client alike. A test that bounds how long
// the client took asks the watch how long the process stood still meanwhile:
// that time is no time the client waited. It tells a process stopped from
// its own wait for a processor, and counts only the first; a thread of the
// client waiting for one shows in that thread's RunQueueWaitMs().
class TStallWatch
{
public:
    TStallWatch();
    ~TStallWatch();
    TStallWatch(const TStallWatch&) = delete;
    TStallWatch& operator=(const TStallWatch&) = delete;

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
