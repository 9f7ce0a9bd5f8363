/*
 * Runs a wait on the calling thread while a second thread polls the caller's kernel state and
 * triggers the release. The flags shared by the two see to it that the release happens once,
 * whether the sleep was seen, the state became unreadable or the wait ended first.
 */
#include "ReleaseWhenWaiting.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

enum class EThreadState { Unreadable, Sleeping, Awake };

// What the thread whose /proc syscall file is `path` is doing: blocked in a
// sleep call (QThread::msleep and the like come down to one of these, and a
// sleep cut by a stop of the process goes on as restart_syscall), or else.
EThreadState StateOf(const QByteArray& path)
{
    FILE* file = std::fopen(path.constData(), "r");
    if (!file)
        return EThreadState::Unreadable;
    char text[32] = {};
    const bool read = std::fscanf(file, "%31s", text) == 1;
    std::fclose(file);
    if (!read)
        return EThreadState::Unreadable;
    if (std::strcmp(text, "running") == 0)
        return EThreadState::Awake;
    char* end = nullptr;
    // The file begins with the number of the system call the thread is blocked in; a thread
    // blocked outside one shows -1, which counts as awake.
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0')
        return EThreadState::Unreadable;
    if (number == SYS_clock_nanosleep || number == SYS_nanosleep || number == SYS_restart_syscall)
        return EThreadState::Sleeping;
    return EThreadState::Awake;
}

} // namespace

QString ReleaseWhenWaiting(const std::function<void()>& wait, const std::function<void()>& release)
{
    // The id is taken here, on the caller's thread; inside the watcher it would name the watcher
    // itself.
    const QString path = QStringLiteral("/proc/self/task/%1/syscall").arg(int(::syscall(SYS_gettid)));
    const QByteArray localPath = path.toLocal8Bit();
    const QString unreadable =
        QStringLiteral("the test thread's state cannot be read from %1: the answer was let go at once, "
                       "so nothing shows that the wait waited for it")
            .arg(path);
    if (StateOf(localPath) == EThreadState::Unreadable) {
        release();
        wait();
        return unreadable;
    }
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    std::atomic<bool> lost{false};
    const auto releaseOnce = [&] {
        // exchange() gives the old value, so only the first caller gets through.
        if (!released.exchange(true))
            release();
    };
    std::thread watcher([&] {
        while (!done) {
            const EThreadState state = StateOf(localPath);
            // A failed read after the wait has returned does not spoil the result.
            if (state == EThreadState::Unreadable && !done)
                lost = true;
            if (state == EThreadState::Sleeping || lost) {
                releaseOnce();
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    wait();
    done = true;
    watcher.join();
    // Covers a wait that returned without being seen asleep; after the join the watcher can no
    // longer compete.
    releaseOnce();
    return lost ? unreadable : QString();
}
