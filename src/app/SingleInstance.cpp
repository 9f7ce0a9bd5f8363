#include "app/SingleInstance.h"

TSingleInstance::TSingleInstance(const QString& semaphoreKey, const QString& memoryKey)
    : memory(memoryKey)
{
    QSystemSemaphore semaphore(semaphoreKey, 1, QSystemSemaphore::Open);
    semaphore.acquire();
    if (memory.attach(QSharedMemory::ReadWrite)) {
        // A segment left by a killed instance stays behind on Unix with no one
        // attached; detaching the last attachment removes it, so a create that
        // succeeds afterwards proves nobody else holds it.
        memory.detach();
        anotherRunning = !memory.create(1, QSharedMemory::ReadWrite)
            && memory.error() == QSharedMemory::AlreadyExists;
    } else {
        memory.create(1, QSharedMemory::ReadWrite);
    }
    semaphore.release();
}
