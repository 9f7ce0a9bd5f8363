#include "ReleaseWhenWaiting.h"

#include <chrono>
#include <cstdio>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Whether thread `tid` of this process is blocked in a sleep call
// (QThread::msleep and the like come down to one of these).
bool Sleeping(pid_t tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", int(tid));
    FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    long number = -1;
    const bool read = std::fscanf(file, "%ld", &number) == 1;   // "running" reads as nothing
    std::fclose(file);
    return read && (number == SYS_clock_nanosleep || number == SYS_nanosleep);
}

} // namespace

TReleaseWhenWaiting::TReleaseWhenWaiting(std::function<void()> release)
    : release(std::move(release)), tid(pid_t(::syscall(SYS_gettid)))
{
    watcher = std::thread([this] { Watch(); });
}

TReleaseWhenWaiting::~TReleaseWhenWaiting()
{
    done = true;
    watcher.join();
    ReleaseOnce();
}

void TReleaseWhenWaiting::Arm()
{
    armed = true;
}

void TReleaseWhenWaiting::Watch()
{
    while (!done) {
        if (armed && Sleeping(tid)) {
            whileWaiting = true;
            ReleaseOnce();
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

void TReleaseWhenWaiting::ReleaseOnce()
{
    if (released.exchange(true))
        return;
    release();
}
