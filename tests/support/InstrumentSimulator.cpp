/*
 * Plays a Modbus instrument on a local TCP port or a pseudo-terminal, answering from register
 * tables that tests fill and read back. One worker thread receives each frame, logs it, applies
 * the faults set for its function and first register, then answers or stays silent. Tests call in
 * from their own thread: stateMutex guards the log, the faults, the holds and the connection
 * records, mappingMutex guards the tables, and logChanged wakes the waiting calls. A start is
 * refused until Stop has ended the previous run, and the tables and the log outlast Stop.
 */
#include "InstrumentSimulator.h"

#include "MemoryImage.h"
#include "PtyPair.h"
#include "SteadyClock.h"

#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace {
constexpr int kTableSize = 65536;

uint16_t Be16(const QByteArray& bytes, int index)
{
    // A frame too short to hold the field reads as 0 instead of running past its end.
    if (index + 1 >= bytes.size())
        return 0;
    return static_cast<uint16_t>((static_cast<uint8_t>(bytes[index]) << 8) | static_cast<uint8_t>(bytes[index + 1]));
}

// Consumes one use of a limited fault; true while it still applies.
bool Use(int& times)
{
    // A negative count never runs out. A count of 2 applies to two frames, then stays at 0 and
    // applies no more.
    if (times < 0)
        return true;
    if (times == 0)
        return false;
    --times;
    return true;
}
}

uint8_t TLoggedFrame::Function() const
{
    return headerLength < frame.size() ? static_cast<uint8_t>(frame[headerLength]) : 0;
}

uint16_t TLoggedFrame::FirstRegister() const
{
    // The function code takes the byte right after the header. With the 7-byte TCP header it is
    // byte 7, the register is bytes 8 and 9, and the count is bytes 10 and 11.
    return Be16(frame, headerLength + 1);
}

uint16_t TLoggedFrame::Count() const
{
    return Be16(frame, headerLength + 3);
}

TInstrumentSimulator::TInstrumentSimulator()
    : startMs(SteadyNowMs())
{
    // No coils are mapped; the other three tables cover every 16-bit address, so no register a
    // frame can name lies outside them.
    mapping = modbus_mapping_new(0, kTableSize, kTableSize, kTableSize);
}

TInstrumentSimulator::~TInstrumentSimulator()
{
    Stop();
    modbus_mapping_free(mapping);
}

bool TInstrumentSimulator::StartTcp()
{
    if (ctx || !mapping)
        return false;
    // Port 0 lets the system pick a free port, which getsockname then reports.
    ctx = modbus_new_tcp("127.0.0.1", 0);
    if (!ctx)
        return false;
    const int listenFd = modbus_tcp_listen(ctx, 16);
    sockaddr_in address {};
    socklen_t length = sizeof address;
    if (listenFd < 0 || getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listenFd >= 0)
            ::close(listenFd);
        modbus_free(ctx);
        ctx = nullptr;
        return false;
    }
    tcpPort = ntohs(address.sin_port);
    // Stop leaves this true, so it must be cleared before the thread starts or the worker would
    // leave its loop at once.
    stopping = false;
    worker = std::thread([this, listenFd] { RunTcp(listenFd); });
    return true;
}

bool TInstrumentSimulator::StartRtu()
{
    return StartRtuOn([this] {
        return pty->Start() && (ctx = modbus_new_rtu(pty->FarEnd().toLocal8Bit().constData(), 115200, 'N', 8, 1))
            && modbus_connect(ctx) == 0;
    });
}

// libmodbus opens a serial line by its name only; here it is handed the far
// end of the pseudo-terminal instead, whose settings the pair made raw.
bool TInstrumentSimulator::StartRtuDirect()
{
    return StartRtuOn([this] {
        // The name only satisfies the constructor: modbus_connect is not called here, so /dev/null
        // is not opened.
        return pty->StartDirect() && (ctx = modbus_new_rtu("/dev/null", 115200, 'N', 8, 1))
            && modbus_set_socket(ctx, pty->FarEndFd()) == 0;
    });
}

// Shared by both serial starts. `attach` must store the context in `ctx` as soon as it has one, so
// that a later failure inside it can be undone here.
bool TInstrumentSimulator::StartRtuOn(const std::function<bool()>& attach)
{
    if (ctx || !mapping)
        return false;
    pty = std::make_unique<TPtyPair>();
    if (!attach() || modbus_set_slave(ctx, kSlave) != 0) {
        if (ctx) {
            modbus_set_socket(ctx, -1);
            modbus_free(ctx);
        }
        ctx = nullptr;
        pty.reset();
        return false;
    }
    stopping = false;
    worker = std::thread([this] { RunRtu(); });
    return true;
}

QString TInstrumentSimulator::RtuPortName() const
{
    return pty ? pty->ClientEnd() : QString();
}

void TInstrumentSimulator::Stop()
{
    stopping = true;
    // The worker uses the context and the pseudo-terminal, so both may go only after it has ended.
    // A held or delayed frame does not block this, as those waits also watch `stopping`.
    if (worker.joinable())
        worker.join();
    if (ctx) {
        // A direct pair's far end is the pair's own to close.
        if (pty && pty->FarEndFd() >= 0)
            modbus_set_socket(ctx, -1);
        modbus_close(ctx);
        modbus_free(ctx);
        ctx = nullptr;
    }
    pty.reset();
    tcpPort = 0;
}

// Serves the listener and all its clients on one thread through one libmodbus context, which is
// pointed at a client's socket before each read. A frame held or delayed on one connection
// therefore holds up the others too.
void TInstrumentSimulator::RunTcp(int listenFd)
{
    struct TClient
    {
        int fd;
        int record;   // index in `connections`
    };
    std::vector<TClient> clients;
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    while (!stopping) {
        std::vector<pollfd> fds;
        for (const TClient& client : clients)
            fds.push_back({client.fd, POLLIN, 0});
        // The listener goes last, which lets the loop below stop one short of it and fds.back()
        // find it.
        fds.push_back({listenFd, POLLIN, 0});
        // The 20 ms limit bounds how long an idle worker takes to notice `stopping`.
        if (poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        // The connections held come first: whatever they brought (an end, a
        // frame) was there before a connection accepted in this same turn
        // could bring anything.
        for (size_t i = 0; i + 1 < fds.size() && !stopping; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // Looked up by descriptor, because an erase earlier in this turn shifts the indexes of
            // `clients` away from those of `fds`.
            const auto client = std::find_if(clients.begin(), clients.end(),
                                             [&](const TClient& c) { return c.fd == fds[i].fd; });
            // libmodbus reads a close and a reset alike as ECONNRESET: a peek
            // tells them apart before it reads.
            char probe = 0;
            const ssize_t peeked = ::recv(client->fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
            if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            EConnectionEnd end = EConnectionEnd::Open;
            if (peeked == 0) {
                end = EConnectionEnd::Orderly;
            } else if (peeked < 0) {
                end = EConnectionEnd::Reset;
            } else {
                modbus_set_socket(ctx, client->fd);
                const int rc = modbus_receive(ctx, query);
                if (rc > 0) {
                    // Noted before Handle, so that the sequence number marks the arrival and not
                    // the end of a hold or delay.
                    NoteFrame(client->record);
                    Handle(query, rc);
                } else if (rc < 0) {
                    // A failed read ends the connection from this side; a result of 0 leaves it
                    // open.
                    end = EConnectionEnd::Dropped;
                }
            }
            if (end != EConnectionEnd::Open) {
                NoteEnded(client->record, end);
                ::close(client->fd);
                clients.erase(client);
            }
        }
        if (!stopping && (fds.back().revents & POLLIN)) {
            const int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd >= 0) {
                clients.push_back({fd, NoteAccepted()});
                ++accepted;
            }
        }
    }
    // Connections still open at the stop are recorded as dropped by the simulator, not as ended by
    // the client.
    for (const TClient& client : clients) {
        NoteEnded(client.record, EConnectionEnd::Dropped);
        ::close(client.fd);
    }
    ::close(listenFd);
    // The context still names a descriptor closed above. Without this, modbus_close in Stop would
    // act on that number again, which may by then belong to something else.
    modbus_set_socket(ctx, -1);
}

// Returns the connection's index in `connections`. Records are appended and not removed when a
// connection ends, so the index stays good while `clients` shrinks.
int TInstrumentSimulator::NoteAccepted()
{
    int record = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        record = connections.size();
        connections.append(TConnectionRecord());
    }
    logChanged.notify_all();
    return record;
}

// First frames and ends draw on one counter, so they can be ordered across connections. If one
// connection ends at 5 and another's first frame gets 6, the first had ended before the second
// spoke.
void TInstrumentSimulator::NoteFrame(int record)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    TConnectionRecord& entry = connections[record];
    if (entry.frames++ == 0)
        entry.firstFrameSeq = seq;
    ++seq;
}

void TInstrumentSimulator::NoteEnded(int record, EConnectionEnd end)
{
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        TConnectionRecord& entry = connections[record];
        entry.end = end;
        entry.endedSeq = seq++;
    }
    logChanged.notify_all();
}

QList<TConnectionRecord> TInstrumentSimulator::Connections() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return connections;
}

// Counts every connection that has ended since the simulator was made, however it ended. False
// when the time runs out first.
bool TInstrumentSimulator::WaitForEndedConnections(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(stateMutex);
    return logChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return std::count_if(connections.begin(), connections.end(), [](const TConnectionRecord& c) {
                   return c.end != EConnectionEnd::Open;
               }) >= count;
    });
}

const char* ConnectionEndName(EConnectionEnd end)
{
    switch (end) {
    case EConnectionEnd::Open:
        return "open";
    case EConnectionEnd::Orderly:
        return "closed";
    case EConnectionEnd::Reset:
        return "reset";
    case EConnectionEnd::Dropped:
        return "dropped";
    }
    return "?";
}

void TInstrumentSimulator::RunRtu()
{
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    // The descriptor stays the same for the whole run, unlike in RunTcp, where it changes with the
    // client.
    const int fd = modbus_get_socket(ctx);
    while (!stopping) {
        pollfd p {fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        const int rc = modbus_receive(ctx, query);
        // A result of 0 is a frame for another slave address: it is neither logged nor answered.
        // After an error the flush drops the leftover bytes, so they are not taken for the start
        // of the next frame.
        if (rc > 0)
            Handle(query, rc);
        else if (rc < 0)
            modbus_flush(ctx);
    }
}

// Logs the frame before any wait, so a test can see it arrive while its answer is still held. The
// entry is completed once the answer has gone or been withheld. A write that is silenced or
// answered with an exception does not reach modbus_reply and so leaves the tables unchanged.
void TInstrumentSimulator::Handle(const uint8_t* query, int length)
{
    const int header = modbus_get_header_length(ctx);
    TLoggedFrame entry;
    entry.time = QDateTime::currentDateTime();
    entry.msecs = SteadyNowMs() - startMs;
    entry.frame = QByteArray(reinterpret_cast<const char*>(query), length);
    entry.headerLength = header;
    const int function = entry.Function();
    const int reg = entry.FirstRegister();

    TAction action;
    int index = 0;
    int generation = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        index = log.size();
        // ClearLog may run while this frame is held or delayed, and `index` would then no longer
        // mean this entry. The generation shows that it happened.
        generation = logGeneration;
        log.append(entry);
        // The faults are settled on arrival, under the lock that logs the frame. Changing them
        // during the wait affects later frames only.
        action = TakeAction(function, reg);
    }
    logChanged.notify_all();

    // The hold comes first, so a delay set for the same frame starts counting at its release.
    WaitWhileHeld(function, reg);
    SleepUnlessStopped(action.delayMs);
    qint64 answering = -1;
    qint64 answered = -1;
    if (!action.silent && !stopping) {
        if (action.exception >= 0) {
            answering = SteadyNowMs();
            SendException(query, action.exception);
        } else {
            // Held through the whole reply, so a block read cannot mix registers from before and
            // after a SetHoldingImage call.
            std::lock_guard<std::mutex> lock(mappingMutex);
            answering = SteadyNowMs();
            modbus_reply(ctx, query, length, mapping);
        }
        answered = SteadyNowMs();
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (generation == logGeneration && index < log.size()) {
            // Set for unanswered frames as well, or WaitUntilHandled would wait in vain for a
            // silenced one; those keep their default answer times.
            log[index].handled = true;
            if (answered >= 0) {
                log[index].answering = answering - startMs;
                log[index].answered = answered - startMs;
            }
        }
    }
    logChanged.notify_all();
}

// Picks the faults for one frame by exact function and first register, and uses up their counts.
// The caller must hold stateMutex. Each fault is counted by itself: with silence and an exception
// both set for one use, the first frame spends both and gets no answer, and the second is answered
// normally.
TInstrumentSimulator::TAction TInstrumentSimulator::TakeAction(int function, int reg)
{
    TAction action;
    auto it = faults.find(qMakePair(function, reg));
    if (it == faults.end())
        return action;
    TFault& fault = it.value();
    if (fault.silent && Use(fault.silentTimes))
        action.silent = true;
    if (fault.delayMs > 0 && Use(fault.delayTimes))
        action.delayMs = fault.delayMs;
    if (fault.exception >= 0 && Use(fault.exceptionTimes))
        action.exception = fault.exception;
    return action;
}

// libmodbus refuses exception codes beyond the standard ones, and the
// program must see any byte the instrument sends, so the answer is framed here.
void TInstrumentSimulator::SendException(const uint8_t* query, int code)
{
    const int header = modbus_get_header_length(ctx);
    QByteArray answer;
    // A 7-byte header means TCP. The two bytes after the echoed four are the length, 3: unit,
    // function and exception code.
    if (header == 7) {
        answer.append(reinterpret_cast<const char*>(query), 4);   // transaction and protocol echoed
        answer.append('\0');
        answer.append('\3');
        answer.append(static_cast<char>(query[6]));
    } else {
        answer.append(static_cast<char>(query[0]));
    }
    // The high bit marks an exception: function 16 (0x10) comes back as 0x90.
    answer.append(static_cast<char>(query[header] | 0x80));
    answer.append(static_cast<char>(code & 0xFF));
    if (header != 7) {
        const uint16_t crc = TestCrc16(answer);
        // The CRC goes low byte first on a serial line.
        answer.append(static_cast<char>(crc & 0xFF));
        answer.append(static_cast<char>(crc >> 8));
    }
    const int fd = modbus_get_socket(ctx);
    if (header == 7)
        ::send(fd, answer.constData(), answer.size(), MSG_NOSIGNAL);
    else
        (void)!::write(fd, answer.constData(), answer.size());
}

void TInstrumentSimulator::SleepUnlessStopped(int ms)
{
    const qint64 until = SteadyNowMs() + ms;
    // Sleeps in slices of at most 5 ms so that Stop is noticed soon. With 0 ms the loop is not
    // entered.
    while (!stopping && SteadyNowMs() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(5, until - SteadyNowMs())));
}

void TInstrumentSimulator::WaitWhileHeld(int function, int reg)
{
    const QPair<int, int> key = qMakePair(function, reg);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            if (stopping || !held.contains(key))
                return;
        }
        // The lock is released before each pause, which lets Release and ClearFaults take it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void TInstrumentSimulator::SetHoldingImage(int firstRegister, const QByteArray& image)
{
    const QVector<uint16_t> registers = ImageToRegisters(image);
    std::lock_guard<std::mutex> lock(mappingMutex);
    // Registers that would fall past address 65535 are dropped.
    for (int i = 0; i < registers.size() && firstRegister + i < kTableSize; ++i)
        mapping->tab_registers[firstRegister + i] = registers[i];
}

QByteArray TInstrumentSimulator::HoldingImage(int firstRegister, int bytes) const
{
    QVector<uint16_t> registers;
    {
        std::lock_guard<std::mutex> lock(mappingMutex);
        // An odd size is rounded up to whole registers and trimmed at the end: 5 bytes read 3
        // registers, and left() cuts the 6 bytes to 5. Near the end of the table the result may be
        // shorter than asked.
        for (int i = 0; i < (bytes + 1) / 2 && firstRegister + i < kTableSize; ++i)
            registers.append(mapping->tab_registers[firstRegister + i]);
    }
    return RegistersToImage(registers).left(bytes);
}

void TInstrumentSimulator::SetInputImage(int firstRegister, const QByteArray& image)
{
    const QVector<uint16_t> registers = ImageToRegisters(image);
    std::lock_guard<std::mutex> lock(mappingMutex);
    for (int i = 0; i < registers.size() && firstRegister + i < kTableSize; ++i)
        mapping->tab_input_registers[firstRegister + i] = registers[i];
}

QByteArray TInstrumentSimulator::InputImage(int firstRegister, int bytes) const
{
    QVector<uint16_t> registers;
    {
        std::lock_guard<std::mutex> lock(mappingMutex);
        for (int i = 0; i < (bytes + 1) / 2 && firstRegister + i < kTableSize; ++i)
            registers.append(mapping->tab_input_registers[firstRegister + i]);
    }
    return RegistersToImage(registers).left(bytes);
}

void TInstrumentSimulator::SetDiscreteInputs(int first, const QVector<bool>& inputs)
{
    std::lock_guard<std::mutex> lock(mappingMutex);
    for (int i = 0; i < inputs.size() && first + i < kTableSize; ++i)
        mapping->tab_input_bits[first + i] = inputs[i] ? 1 : 0;
}

void TInstrumentSimulator::SetException(int function, int reg, int code, int times)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    // Faults for one function and register share an entry, so this leaves a delay or silence set
    // there in place.
    TFault& fault = faults[qMakePair(function, reg)];
    fault.exception = code;
    fault.exceptionTimes = times;
}

void TInstrumentSimulator::SetDelay(int function, int reg, int ms, int times)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    TFault& fault = faults[qMakePair(function, reg)];
    fault.delayMs = ms;
    fault.delayTimes = times;
}

void TInstrumentSimulator::SetSilent(int function, int reg, bool silent, int times)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    TFault& fault = faults[qMakePair(function, reg)];
    fault.silent = silent;
    fault.silentTimes = times;
}

void TInstrumentSimulator::Hold(int function, int reg)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    // Holds do not nest: holding twice still takes a single Release.
    if (!held.contains(qMakePair(function, reg)))
        held.append(qMakePair(function, reg));
}

void TInstrumentSimulator::Release(int function, int reg)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    held.removeAll(qMakePair(function, reg));
}

void TInstrumentSimulator::ClearFaults()
{
    std::lock_guard<std::mutex> lock(stateMutex);
    faults.clear();
    // This also lets a frame now being held go on, though it keeps the faults it took on arrival.
    held.clear();
}

QList<TLoggedFrame> TInstrumentSimulator::Log() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return log;
}

// Clears the frames only: connection records and faults stay as they are.
void TInstrumentSimulator::ClearLog()
{
    std::lock_guard<std::mutex> lock(stateMutex);
    log.clear();
    ++logGeneration;
}

qint64 TInstrumentSimulator::Now() const
{
    // Counted from the same start as the times in the log, so the two can be compared directly.
    return SteadyNowMs() - startMs;
}

bool TInstrumentSimulator::WaitForFrames(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(stateMutex);
    // Counts frames since the last ClearLog, whether answered or not.
    return logChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return log.size() >= count; });
}

bool TInstrumentSimulator::WaitUntilHandled(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(stateMutex);
    return logChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        // True at once for an empty log, so a test that expects a frame should call WaitForFrames
        // first.
        return std::all_of(log.begin(), log.end(), [](const TLoggedFrame& frame) { return frame.handled; });
    });
}
