#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include <sys/types.h>

// Lets a held answer go (TInstrumentSimulator::Hold) once the thread that
// made this object is asleep, from Arm() on, as it is while a destructor
// waits for a running exchange to end: that wait then certainly began
// while the exchange was on the wire, whatever the machine's load. If the
// thread never sleeps, the answer goes when this object does, so a program
// that did not wait meets the answer afterwards.
class TReleaseWhenWaiting
{
public:
    explicit TReleaseWhenWaiting(std::function<void()> release);
    ~TReleaseWhenWaiting();
    TReleaseWhenWaiting(const TReleaseWhenWaiting&) = delete;
    TReleaseWhenWaiting& operator=(const TReleaseWhenWaiting&) = delete;

    // From now on the first sleep of the thread releases; do nothing that
    // sleeps between this and what is to wait.
    void Arm();
    // Whether the answer went while the thread was asleep.
    bool ReleasedWhileWaiting() const { return whileWaiting; }

private:
    void Watch();
    void ReleaseOnce();

    std::function<void()> release;
    pid_t tid;
    std::atomic<bool> armed{false};
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    std::atomic<bool> whileWaiting{false};
    std::thread watcher;
};
