/*
 * Times block transfers over a serial line three ways: a bare termios client, the same client
 * holding a lock file, and the program's client. RunSerialRoad starts the simulator, runs the
 * cases in rotating rounds, compares the bytes with the expected image and prints medians beside a
 * computed floor. For the plain runs PlainTransfer cuts a transfer into chunks, and PlainExchange
 * opens and closes the port for each. Wrong data makes the result false, while a missed time
 * target is only printed.
 */
#include "SerialRoad.h"

#include "BenchSupport.h"

#include "support/InstrumentSimulator.h"
#include "support/MemoryImage.h"
#include "support/ScriptedPeer.h"

#include "modbus/ModbusClientSerial.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QThread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRegister = 2000;
constexpr int kBlock = 2200;
// Must stay even, as registers are two bytes, and small enough for the one-byte count fields
// filled below; Modbus allows at most 123 registers in a function 16 request.
constexpr int kChunk = 224;
constexpr int kWarmUp = 2;
constexpr int kSettleMs = 100;
constexpr int kTimeoutMs = 1000;
constexpr int kBaud = 115200;

struct TCase
{
    const char* name;
    uint8_t function;   // 3 or 16
    int bytes;          // whole transfer
    // Must equal bytes / kChunk rounded up, because the floor and the per-exchange figures rely on
    // it: 2200 / 224 gives 10.
    int exchanges;
};

const TCase kCases[] = {
    {"read 6", 3, 12, 1},
    {"read 112", 3, 224, 1},
    {"block read", 3, kBlock, 10},
    {"block write", 16, kBlock, 10},
};

// Bytes on the line for the whole transfer: requests and answers.
int LineBytes(const TCase& c)
{
    int total = 0;
    for (int offset = 0; offset < c.bytes; offset += kChunk) {
        const int data = std::min(kChunk, c.bytes - offset);
        // A write sends 9 bytes plus data and gets 8 back; a read sends 8 and gets 5 plus data.
        // The block read makes 10 * 13 + 2200 = 2330 bytes, the block write 10 * 17 + 2200 = 2370.
        total += c.function == 16 ? (9 + data + 8) : (8 + 5 + data);
    }
    return total;
}

// Settle of every exchange plus the bytes' time at 115200 baud, 10 bits a byte.
double FloorMs(const TCase& c)
{
    // For the block read: 10 * 100 + 2330 * 10 * 1000 / 115200, about 1202.3 ms.
    return c.exchanges * kSettleMs + LineBytes(c) * 10.0 * 1000.0 / kBaud;
}

// Where Qt's serial port keeps its lock files (the first usable of its list).
QString LockDirectory()
{
    for (const char* dir : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp"}) {
        const QFileInfo info(QString::fromLatin1(dir));
        if (info.isDir() && info.isWritable())
            return info.filePath();
    }
    // Never empty, since an empty directory tells PlainExchange to take no lock.
    return QStringLiteral("/tmp");
}

// One exchange the plain way: open, raw 115200 8N1, write, wait for the
// first byte, settle, read to the known length, close. With `lockDir`, the
// port is held by a lock file there, as Qt's serial port does.
bool PlainExchange(const QByteArray& path, const QByteArray& frame, int answerLength, QByteArray* answer,
                   const QString& lockDir)
{
    answer->clear();
    // Lives until the function returns, so the lock is released only after the port is closed.
    std::unique_ptr<QLockFile> lock;
    if (!lockDir.isEmpty()) {
        lock = std::make_unique<QLockFile>(lockDir + QStringLiteral("/LCK..bench-plain-client"));
        if (!lock->tryLock())
            return false;
    }
    // Non-blocking, so the read loop can drain what is there and then wait in poll with a limit.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    termios tio {};
    bool ok = tcgetattr(fd, &tio) == 0;
    cfmakeraw(&tio);
    cfsetspeed(&tio, B115200);
    tio.c_cflag |= CLOCAL | CREAD;
    // The flush drops bytes left from an earlier exchange, which would otherwise count towards
    // this answer.
    ok = ok && tcsetattr(fd, TCSANOW, &tio) == 0 && tcflush(fd, TCIOFLUSH) == 0;
    ok = ok && ::write(fd, frame.constData(), size_t(frame.size())) == frame.size();
    // Runs from the end of the write, so 1100 ms cover the wait for the first byte, the settle and
    // the rest of the answer.
    const QDeadlineTimer deadline(kTimeoutMs + kSettleMs);
    pollfd p {fd, POLLIN, 0};
    ok = ok && poll(&p, 1, kTimeoutMs) == 1;
    if (ok)
        QThread::msleep(kSettleMs);
    while (ok && answer->size() < answerLength) {
        char bytes[512];
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n > 0)
            answer->append(bytes, int(n));
        else if (poll(&p, 1, int(deadline.remainingTime())) != 1)
            break;
    }
    ::close(fd);
    return ok && answer->size() == answerLength;
}

// The same chunks as the program's client, one plain exchange each; the
// answers are checked here and a read's registers land in `image`.
double PlainTransfer(const QByteArray& path, const TCase& c, QByteArray& image, bool* ok, const QString& lockDir)
{
    QElapsedTimer elapsed;
    elapsed.start();
    *ok = true;
    for (int offset = 0; offset < c.bytes; offset += kChunk) {
        const int data = std::min(kChunk, c.bytes - offset);
        const int reg = kRegister + offset / 2;
        QByteArray frame;
        frame.append(char(TInstrumentSimulator::kSlave));
        frame.append(char(c.function));
        frame.append(char(reg >> 8));
        frame.append(char(reg));
        // The high byte of the register count is zero because a chunk holds at most 112 registers.
        frame.append(char(0));
        frame.append(char(data / 2));
        if (c.function == 16) {
            frame.append(char(data));
            frame.append(TestFrames::ImageToWire(image.mid(offset, data)));
        }
        frame = TestFrames::WithRtuCrc(frame);
        QByteArray answer;
        // A Modbus exception answer has 5 bytes, so it reaches neither length and fails.
        const int answerLength = c.function == 16 ? 8 : 5 + data;
        if (!PlainExchange(path, frame, answerLength, &answer, lockDir)
            || answer != TestFrames::WithRtuCrc(answer.left(answerLength - 2))) {
            *ok = false;
            // The remaining chunks still run; a failed read leaves its part of the image as it
            // was.
            continue;
        }
        if (c.function == 3) {
            const QByteArray wire = answer.mid(3, data);
            QVector<uint16_t> registers;
            for (int i = 0; i + 1 < wire.size(); i += 2)
                registers.append(uint16_t(uint8_t(wire[i]) << 8 | uint8_t(wire[i + 1])));
            image.replace(offset, data, RegistersToImage(registers));
        }
    }
    return elapsed.nsecsElapsed() / 1e6;
}

} // namespace

bool RunSerialRoad(int repetitions)
{
    TInstrumentSimulator sim;
    if (!sim.StartRtu()) {
        std::fprintf(stderr, "RTU simulator did not start (socat and libmodbus needed)\n");
        return false;
    }
    // Four bytes short, so that the trailer fills the block to kBlock.
    const QByteArray image = WithCrc32Trailer(FillPattern(kBlock - 4, 41));
    const QByteArray path = sim.RtuPortName().toLocal8Bit();

    TNoPause<ModbusClientSerial> program;
    program.settings.portName = sim.RtuPortName();
    program.settings.timeoutMs = kTimeoutMs;
    program.SetAddressAndMode(247);

    std::printf("\nModbus RTU over the simulator's socat pair, %d ms settle, %d repetitions after %d warm-up "
                "rounds; floor = settle + bytes at %d baud, 10 bits a byte\n",
                kSettleMs, repetitions, kWarmUp, kBaud);
    const QString lockDir = LockDirectory();
    std::printf("plain+lock: the plain client holding a lock file in %s, as Qt's serial port does\n",
                qPrintable(lockDir));
    std::printf("%-12s %9s %12s %12s %12s %12s %16s %16s\n", "", "exchanges", "floor", "plain", "plain+lock",
                "program", "over plain/exch", "over +lock/exch");
    bool allOk = true;
    std::vector<double> worst;
    for (const TCase& c : kCases) {
        enum { kPlain, kLocked, kProgram, kRuns };
        std::vector<double> times[kRuns];
        for (int r = -kWarmUp; r < repetitions; ++r) {
            // The order of the three rotates from one round to the next.
            for (int k = 0; k < kRuns; ++k) {
                // The first warm-up round starts with plain, the second with locked and the first
                // timed one with program.
                const int run = (k + r + kWarmUp) % kRuns;
                // Cleared before a write and filled before a read, so data left by the previous
                // run cannot pass the check.
                sim.SetHoldingImage(kRegister, c.function == 16 ? QByteArray(kBlock, '\0') : image);
                QByteArray buffer = c.function == 16 ? image.left(c.bytes) : QByteArray(c.bytes, '\0');
                bool ok = false;
                double ms = 0;
                if (run == kProgram) {
                    uint32_t code = 1;
                    ms = ProgramTransfer(program, c.function, kRegister, kChunk, buffer, &code);
                    ok = code == 0;
                } else {
                    ms = PlainTransfer(path, c, buffer, &ok, run == kLocked ? lockDir : QString());
                }
                ok = ok && buffer == image.left(c.bytes);
                // For a write the buffer is only the source, so the simulator's registers are
                // compared too.
                if (c.function == 16)
                    ok = ok && sim.HoldingImage(kRegister, c.bytes) == image.left(c.bytes);
                allOk = allOk && ok;
                // Warm-up rounds have negative r: their data is checked, their times are dropped.
                if (r >= 0)
                    times[run].push_back(ms);
            }
        }
        // Spread over the exchanges: medians of 1215 and 1205 ms over 10 exchanges give 1 ms each.
        const double over = (Median(times[kProgram]) - Median(times[kPlain])) / c.exchanges;
        const double overLocked = (Median(times[kProgram]) - Median(times[kLocked])) / c.exchanges;
        worst.push_back(over);
        std::printf("%-12s %9d %9.2f ms %9.2f ms %9.2f ms %9.2f ms %13.2f ms %13.2f ms\n", c.name, c.exchanges,
                    FloorMs(c), Median(times[kPlain]), Median(times[kLocked]), Median(times[kProgram]), over,
                    overLocked);
    }
    const double most = *std::max_element(worst.begin(), worst.end());
    std::printf("%-12s target: each exchange at most 1 ms over the plain client's: %s (worst %.2f ms)\n", "",
                most <= 1.0 ? "met" : "MISSED", most);
    return allOk;
}
