#pragma once

#include <QtCore/QSharedMemory>
#include <QtCore/QString>
#include <QtCore/QSystemSemaphore>

// One instance per machine: a one-byte shared memory segment held for the
// life of the process, created under a system semaphore so that of two
// instances started together exactly one wins.
class TSingleInstance
{
public:
    explicit TSingleInstance(const QString& semaphoreKey = QStringLiteral("Config"),
                             const QString& memoryKey = QStringLiteral("Kordan"));

    // True when another running instance holds the segment.
    bool AnotherRunning() const { return anotherRunning; }

private:
    QSharedMemory memory;
    bool anotherRunning = false;
};
