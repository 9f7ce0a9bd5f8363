#pragma once

#include <QtCore/QString>

#include <memory>

class QProcess;

// Two pseudo-terminals joined by socat, reached through symbolic links in
// TMPDIR with names unique to this process, so tests can run in parallel.
// Whatever is written to one end is read from the other, as over a null-modem
// cable. The pair lives from Start() until Stop() or destruction.
//
// StartDirect() makes one pseudo-terminal in this process instead: the
// client opens its end through the link as before, and the peer writes and
// reads the other end (FarEndFd()) itself. Without a relay in between, a
// byte is on the client's line the moment the peer has written it: a test
// that times an answer against the client's waits needs that, since a
// relay that stands still on a busy machine delays the answer unseen.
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
    // The pair without a relay; false when the system has no pseudo-terminals.
    bool StartDirect();
    void Stop();
    bool IsRunning() const;

    // The end the program's client opens, and the end the peer opens (empty
    // for a direct pair, whose far end is FarEndFd(), owned by the pair).
    QString ClientEnd() const { return clientEnd; }
    QString FarEnd() const { return farEnd; }
    int FarEndFd() const { return masterFd; }

    // Suspends output from the client end, as a stalled adapter does: what
    // the client writes stays unsent (its writes block) until resumed. The
    // suspension outlives the client's own opening, closing and settings.
    bool SetClientOutputStalled(bool stalled);

private:
    std::unique_ptr<QProcess> socat;
    int heldClientFd = -1;   // keeps the suspension while nobody else has the end open
    int masterFd = -1;       // direct pair: the far end
    // Direct pair: the client's end held open, so that its settings stay raw
    // and the far end never sees a hang-up between the client's exchanges.
    int heldSlaveFd = -1;
    QString clientEnd;
    QString farEnd;
};
