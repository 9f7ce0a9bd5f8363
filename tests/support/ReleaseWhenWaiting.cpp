#include "ReleaseWhenWaiting.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <sys/syscall.h>
#include <sys/types.h>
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

void ReleaseWhenWaiting(const std::function<void()>& wait, const std::function<void()>& release)
{
    const pid_t tid = pid_t(::syscall(SYS_gettid));
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    const auto releaseOnce = [&] {
        if (!released.exchange(true))
            release();
    };
    std::thread watcher([&] {
        while (!done) {
            if (Sleeping(tid)) {
                releaseOnce();
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    wait();
    done = true;
    watcher.join();
    releaseOnce();
}
