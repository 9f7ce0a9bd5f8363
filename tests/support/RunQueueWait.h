#pragma once

#include <QtCore/QtGlobal>

#include <cstdio>

// How long, in all, the calling thread has waited for a processor while it
// could have run (milliseconds; -1 where the system does not tell). On a busy
// machine a thread whose sleep or wait is over may stand in the queue for a
// while before it runs on: that time is the machine's, not the program's.
inline qint64 RunQueueWaitMs()
{
    FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
    if (!file)
        return -1;
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    const int fields = std::fscanf(file, "%llu %llu", &running, &waiting);
    std::fclose(file);
    return fields == 2 ? qint64(waiting / 1000000) : -1;
}
