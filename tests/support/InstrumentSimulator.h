#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QVector>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct _modbus;
struct _modbus_mapping_t;
class TPtyPair;

// One request frame as the simulator received it: an RTU ADU with its CRC,
// or a TCP ADU with its MBAP header.
struct TLoggedFrame
{
    QDateTime time;
    qint64 msecs = 0;        // steady clock, since the simulator was created
    // The same clock, taken just before the answer was written and just
    // after: it started going out no earlier than `answering` and was wholly
    // out by `answered`, however long the simulator's thread waited between
    // them. -1: none (yet).
    qint64 answering = -1;
    qint64 answered = -1;
    bool handled = false;    // answered, or left unanswered on purpose
    QByteArray frame;
    int headerLength = 0;    // 1 for RTU (address), 7 for TCP (MBAP)

    uint8_t Function() const;
    uint16_t FirstRegister() const;
    uint16_t Count() const;   // register/input count of a read or a multiple write
};

// How a TCP connection to the simulator ended, as the instrument's side saw it.
enum class EConnectionEnd {
    Open,      // not ended (yet)
    Orderly,   // the client closed it: a FIN
    Reset,     // the client aborted it: a reset (or another socket error)
    Dropped,   // the simulator gave it up: a frame it could not take, or Stop()
};

// One TCP connection the simulator accepted. The ...Seq fields number the
// simulator's own observations (frames and ends of all its connections) in
// the order it made them: within one look at its sockets it takes the ends
// and frames of the connections it holds before it accepts new ones, so a
// connection closed before the next was made is seen ended before that one's
// first frame (which can only follow the next one's handshake).
struct TConnectionRecord
{
    int firstFrameSeq = -1;   // -1: no frame came on it
    int frames = 0;
    EConnectionEnd end = EConnectionEnd::Open;
    int endedSeq = -1;
};

const char* ConnectionEndName(EConnectionEnd end);

// An instrument on libmodbus, the real peer for end-to-end tests. It answers
// in its own thread, either as a Modbus TCP server on 127.0.0.1 (a fresh
// connection per exchange is accepted) or as RTU slave 247 at 115200 8N1 on
// the far end of a socat pseudo-terminal pair (or, with StartRtuDirect, of a
// pseudo-terminal of its own: no relay between it and the client, so
// that a delay it is given is the delay the client sees). Register tables are loaded
// from memory images (MemoryImage.h) and covered for all 65536 addresses.
// Faults are keyed by (function, first register of the request); `times`
// limits how many requests a fault hits (-1: every one).
class TInstrumentSimulator
{
public:
    static constexpr int kSlave = 247;

    TInstrumentSimulator();
    ~TInstrumentSimulator();
    TInstrumentSimulator(const TInstrumentSimulator&) = delete;
    TInstrumentSimulator& operator=(const TInstrumentSimulator&) = delete;

    bool StartTcp();
    uint16_t TcpPort() const { return tcpPort; }
    int AcceptedConnections() const { return accepted; }
    // Every connection accepted since StartTcp(), in the order accepted.
    QList<TConnectionRecord> Connections() const;
    // Until `count` connections have ended, however they ended.
    bool WaitForEndedConnections(int count, int timeoutMs) const;
    bool StartRtu();
    bool StartRtuDirect();
    QString RtuPortName() const;   // the client's end of the pty pair
    void Stop();

    void SetHoldingImage(int firstRegister, const QByteArray& image);
    QByteArray HoldingImage(int firstRegister, int bytes) const;
    void SetInputImage(int firstRegister, const QByteArray& image);
    QByteArray InputImage(int firstRegister, int bytes) const;
    void SetDiscreteInputs(int first, const QVector<bool>& inputs);

    void SetException(int function, int reg, int code, int times = -1);
    void SetDelay(int function, int reg, int ms, int times = -1);
    void SetSilent(int function, int reg, bool silent = true, int times = -1);
    void ClearFaults();
    // Answers to requests at (function, reg) wait until Release, however
    // long the machine takes to get there: what a test does meanwhile
    // happens while that exchange is on the wire, not merely before a delay
    // has run out. The client still gives up at its own timeout. A delay or
    // an exception set for the same requests comes after the release.
    void Hold(int function, int reg);
    void Release(int function, int reg);

    QList<TLoggedFrame> Log() const;
    // The clock of the log's `msecs`: a test takes its own reference points
    // on it (when it opened a view, say) to measure the program's pauses.
    qint64 Now() const;
    // That clock's zero on SteadyNowMs()'s clock.
    qint64 StartedAtMs() const { return startMs; }
    void ClearLog();
    bool WaitForFrames(int count, int timeoutMs) const;
    // Until every frame logged so far has been answered or passed over.
    bool WaitUntilHandled(int timeoutMs) const;

private:
    struct TFault
    {
        int exception = -1;
        int exceptionTimes = 0;
        int delayMs = 0;
        int delayTimes = 0;
        bool silent = false;
        int silentTimes = 0;
    };
    struct TAction
    {
        int exception = -1;
        int delayMs = 0;
        bool silent = false;
    };

    bool StartRtuOn(const std::function<bool()>& attach);
    void RunTcp(int listenFd);
    void RunRtu();
    void Handle(const uint8_t* query, int length);
    TAction TakeAction(int function, int reg);
    void SendException(const uint8_t* query, int code);
    void SleepUnlessStopped(int ms);
    // The simulator's thread: what it finds on its TCP connections, each
    // numbered in turn (the record's index for an accept).
    int NoteAccepted();
    void NoteFrame(int record);
    void NoteEnded(int record, EConnectionEnd end);
    void WaitWhileHeld(int function, int reg);

    _modbus* ctx = nullptr;
    _modbus_mapping_t* mapping = nullptr;
    mutable std::mutex mappingMutex;
    std::unique_ptr<TPtyPair> pty;
    std::thread worker;
    std::atomic<bool> stopping{false};
    uint16_t tcpPort = 0;
    std::atomic<int> accepted{0};
    qint64 startMs = 0;

    mutable std::mutex stateMutex;   // faults and log
    mutable std::condition_variable logChanged;
    QMap<QPair<int, int>, TFault> faults;
    QList<QPair<int, int>> held;
    QList<TLoggedFrame> log;
    int logGeneration = 0;   // ClearLog() starts a new one
    QList<TConnectionRecord> connections;   // stateMutex
    int seq = 0;                            // stateMutex
};
