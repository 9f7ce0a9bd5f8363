#pragma once

#include <QtCore/QString>

#include <memory>

class QProcess;

// Two pseudo-terminals joined by socat, reached through symbolic links in
// TMPDIR with names unique to this process, so tests can run in parallel.
// Whatever is written to one end is read from the other, as over a null-modem
// cable. The pair lives from Start() until Stop() or destruction.
class TPtyPair
{
public:
    TPtyPair();
    ~TPtyPair();
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    // Starts socat and waits until both links exist. False when socat is
    // missing or the links do not appear within timeoutMs.
    bool Start(int timeoutMs = 5000);
    void Stop();
    bool IsRunning() const;

    // The end the program's client opens, and the end the peer opens.
    QString ClientEnd() const { return clientEnd; }
    QString FarEnd() const { return farEnd; }

    // Suspends output from the client end, as a stalled adapter does: what
    // the client writes stays unsent (its writes block) until resumed. The
    // suspension outlives the client's own opening, closing and settings.
    bool SetClientOutputStalled(bool stalled);

private:
    std::unique_ptr<QProcess> socat;
    int heldClientFd = -1;   // keeps the suspension while nobody else has the end open
    QString clientEnd;
    QString farEnd;
};
