#pragma once

#include <QtCore/QObject>

#include <atomic>

// Tells when the program has handled a signal, not merely sent it: counts
// each emission as it happens, and again in a queued slot of its own. A
// queued slot runs after those connected before it to the same emission,
// so once the two counts agree, every queued handler the program connected
// earlier has run for every emission so far. Watch after the program has
// made its connections.
class TQueuedTaken : public QObject
{
public:
    template <class Sender, class Signal>
    void Watch(const Sender* sender, Signal signal)
    {
        connect(sender, signal, this, [this] { ++emitted; }, Qt::DirectConnection);
        connect(sender, signal, this, [this] { ++taken; }, Qt::QueuedConnection);
    }

    bool AllTaken() const { return taken == emitted; }
    int Taken() const { return taken; }

private:
    // A signal of a worker thread is counted there as it is emitted.
    std::atomic<int> emitted{0};
    std::atomic<int> taken{0};
};
