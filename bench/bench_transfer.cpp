// Settings-block transfer over Modbus TCP loopback: the program's client
// against a plain libmodbus client doing the same ten chunks with a new
// connection each, and the longest stall of the GUI thread's event loop
// while the program's transfers run. Then the serial road (SerialRoad.h) in
// the same run.
//
// Every client is warmed up first; then each repetition runs all of them
// back to back (their order rotating, so none always follows another) and
// the figures are medians over the repetitions.
//
// Usage: bench_transfer [repetitions] [serial repetitions]

#include "BenchSupport.h"
#include "SerialRoad.h"

#include "support/InstrumentSimulator.h"
#include "support/MemoryImage.h"

#include "modbus/ModbusClientTcpip.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <modbus/modbus.h>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRegister = 2000;
constexpr int kBytes = 2200;
constexpr int kChunk = 224;
constexpr int kWarmUp = 5;

// Longest gap between ticks of a 1 ms timer in the GUI thread.
class TStallMeter : public QObject
{
public:
    TStallMeter()
    {
        timer.setInterval(1);
        // Precise, so that a late tick reflects the event loop or the scheduler rather than a
        // coarse timer's tolerance.
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            const qint64 now = clock.nsecsElapsed();
            // The first tick only sets the base. Ticks at 1, 2 and 9 ms then leave longest at 7
            // ms.
            if (last >= 0)
                longest = std::max(longest, now - last);
            last = now;
        });
    }
    // Resetting last keeps the time between two measurements from counting as a stall.
    void Start() { last = -1; longest = 0; clock.start(); timer.start(); }
    double StopMs() { timer.stop(); return longest / 1e6; }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longest = 0;
};

// The same ten chunks through libmodbus, a new connection for each.
double LibmodbusTransfer(uint16_t port, bool write, std::vector<uint16_t>& registers, bool* ok)
{
    QElapsedTimer elapsed;
    elapsed.start();
    *ok = true;
    for (int offset = 0; offset < kBytes; offset += kChunk) {
        // In registers: 112 for a full chunk, 92 for the last one at offset 2016.
        const int count = std::min(kChunk, kBytes - offset) / 2;
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        modbus_set_slave(ctx, TInstrumentSimulator::kSlave);
        // Stays -1 when the connection fails, which never equals count and so marks the transfer
        // as failed.
        int done = -1;
        if (modbus_connect(ctx) == 0) {
            done = write ? modbus_write_registers(ctx, kRegister + offset / 2, count, registers.data() + offset / 2)
                         : modbus_read_registers(ctx, kRegister + offset / 2, count, registers.data() + offset / 2);
            modbus_close(ctx);
        }
        modbus_free(ctx);
        if (done != count)
            *ok = false;
    }
    return elapsed.nsecsElapsed() / 1e6;
}

// The floor the program's transport stands on: a bare QTcpSocket, set up
// as the program's (no proxy, frame flushed at once), in one thread making
// the same ten exchanges with a connection each.
double QtSocketTransfer(QTcpSocket& socket, uint16_t port, bool write, std::vector<uint16_t>& registers, bool* ok)
{
    QElapsedTimer elapsed;
    elapsed.start();
    *ok = true;
    uint16_t transaction = 0;
    for (int offset = 0; offset < kBytes; offset += kChunk) {
        const int count = std::min(kChunk, kBytes - offset) / 2;
        const int reg = kRegister + offset / 2;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForConnected(3000)) {
            *ok = false;
            // Brings the socket back to the unconnected state at once, so the next chunk can
            // connect.
            socket.abort();
            continue;
        }
        ++transaction;
        QByteArray frame;
        frame.reserve(13 + 2 * count);
        // Counts the bytes after the length field: unit, function, register, register count, and
        // for a write the byte count and data. A full write chunk gives 231, and 6 + 231 = 237
        // bytes are sent.
        const int pduLength = write ? 7 + 2 * count : 6;
        const char header[13] = {char(transaction >> 8), char(transaction), 0, 0, char(pduLength >> 8),
                                 char(pduLength), char(TInstrumentSimulator::kSlave), char(write ? 16 : 3),
                                 char(reg >> 8), char(reg), char(count >> 8), char(count), char(2 * count)};
        // A read request ends before the byte count, so it takes 12 of the 13 bytes.
        frame.append(header, write ? 13 : 12);
        if (write) {
            for (int i = 0; i < count; ++i) {
                frame.append(char(registers[offset / 2 + i] >> 8));
                frame.append(char(registers[offset / 2 + i]));
            }
        }
        socket.write(frame);
        // No event loop runs here, so flush hands the frame to the system now instead of leaving
        // it in Qt's buffer until the wait below.
        socket.flush();
        // A write is answered with its register and count, 12 bytes in all; a read brings 9 bytes
        // and the data, 233 for a full chunk.
        const int answer = write ? 12 : 9 + 2 * count;
        // The answer may arrive in pieces. A timeout or a closed connection ends the wait with too
        // few bytes, and the size check below then fails.
        while (socket.bytesAvailable() < answer && socket.waitForReadyRead(3000)) {
        }
        const QByteArray reply = socket.readAll();
        if (reply.size() != answer)
            *ok = false;
        else if (!write)
            for (int i = 0; i < count; ++i)
                registers[offset / 2 + i] = uint16_t(uint8_t(reply[9 + 2 * i]) << 8 | uint8_t(reply[10 + 2 * i]));
        socket.disconnectFromHost();
        // The close may already be complete, and Qt does not allow waitForDisconnected on an
        // unconnected socket. The socket must be unconnected before the next chunk reuses it.
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(3000);
    }
    return elapsed.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, so such an argument, like zero or a negative
    // one, becomes 1. At least one timed round is needed: the medians and max_element below cannot
    // work on empty lists.
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 51;
    const int serialRepetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 9;

    TInstrumentSimulator sim;
    if (!sim.StartTcp()) {
        std::fprintf(stderr, "simulator did not start\n");
        // 2 tells a failed start here apart from wrong data or a failed serial road, which return
        // 1.
        return 2;
    }
    QByteArray image(kBytes - 4, '\0');
    // The pattern repeats only after 256 bytes, so neighbouring 224-byte chunks differ and a swap
    // shows in the comparison.
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 13 + 7);
    image = WithCrc32Trailer(image);
    sim.SetHoldingImage(kRegister, image);
    const QVector<uint16_t> imageRegisters = ImageToRegisters(image);

    ModbusClientTcpip::TSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = sim.TcpPort();
    // The ratio to libmodbus is taken without chunk pauses, the stall with the pauses in place,
    // hence two clients.
    TNoPause<ModbusClientTcpip> noPause;
    noPause.settings = settings;
    noPause.SetAddressAndMode(503);
    ModbusClientTcpip withPause(settings);
    withPause.SetAddressAndMode(503);
    QTcpSocket bareSocket;
    // Keeps an application or system proxy out of the loopback connection.
    bareSocket.setProxy(QNetworkProxy::NoProxy);

    TStallMeter meter;
    bool allOk = true;
    std::printf("2200 bytes at register %d, %d bytes per exchange, Modbus TCP loopback, "
                "%d repetitions after %d warm-up rounds\n", kRegister, kChunk, repetitions, kWarmUp);
    std::printf("%-6s %14s %14s %14s %14s %9s %12s\n", "", "program-pauses", "program+meter", "libmodbus",
                "bare QTcpSocket", "ratio", "max stall");
    for (const bool write : {false, true}) {
        std::vector<double> program, programRaw, plain, bare, stalls, paired;
        const uint8_t function = write ? 16 : 3;
        // The four runs of one repetition; their order rotates from one
        // repetition to the next.
        enum { kProgram, kMetered, kLibmodbus, kBare, kRuns };
        for (int r = -kWarmUp; r < repetitions; ++r) {
            double times[kRuns] = {};
            for (int k = 0; k < kRuns; ++k) {
                // The first round runs 0 1 2 3, the next 1 2 3 0, so over four rounds a run takes
                // each position once.
                const int run = (k + (r + kWarmUp)) % kRuns;
                // Nonzero, so it reads as a failure until the callback stores a result.
                uint32_t code = 1;
                // Zeroed for a read, so a match with image can only come from bytes that were
                // transferred.
                QByteArray buffer = write ? image : QByteArray(kBytes, '\0');
                std::vector<uint16_t> registers(kBytes / 2);
                if (write)
                    std::copy(imageRegisters.begin(), imageRegisters.end(), registers.begin());
                bool ok = false;
                switch (run) {
                case kProgram:
                    // Timed without the stall meter, whose 1 ms ticks would
                    // compete with the exchanges for the CPU.
                    times[run] = ProgramTransfer(noPause, function, kRegister, kChunk, buffer, &code);
                    ok = code == 0 && buffer == image;
                    break;
                case kMetered:
                    meter.Start();
                    times[run] = ProgramTransfer(withPause, function, kRegister, kChunk, buffer, &code);
                    // The meter is stopped in warm-up rounds too, or its ticks would run on into
                    // the next client's timing.
                    if (r >= 0)
                        stalls.push_back(meter.StopMs());
                    else
                        meter.StopMs();
                    ok = code == 0 && buffer == image;
                    break;
                case kLibmodbus:
                    times[run] = LibmodbusTransfer(sim.TcpPort(), write, registers, &ok);
                    ok = ok && RegistersToImage(QVector<uint16_t>(registers.begin(), registers.end())) == image;
                    break;
                case kBare:
                    times[run] = QtSocketTransfer(bareSocket, sim.TcpPort(), write, registers, &ok);
                    ok = ok && RegistersToImage(QVector<uint16_t>(registers.begin(), registers.end())) == image;
                    break;
                }
                allOk = allOk && ok;
            }
            if (r < 0)
                continue;
            program.push_back(times[kProgram]);
            programRaw.push_back(times[kMetered]);
            plain.push_back(times[kLibmodbus]);
            bare.push_back(times[kBare]);
            // Both times come from one repetition, so a slow spell of the machine tends to weigh
            // on both.
            paired.push_back(times[kProgram] / times[kLibmodbus]);
        }
        // A ratio of medians, which the target uses, can differ from the median of ratios: pairs
        // 2/1, 3/4 and 4/5 ms give 0.75 here and 0.80 there.
        const double ratio = Median(program) / Median(plain);
        const double maxStall = *std::max_element(stalls.begin(), stalls.end());
        std::printf("%-6s %11.2f ms %11.2f ms %11.2f ms %11.2f ms %8.2fx %9.2f ms\n", write ? "write" : "read",
                    Median(program), Median(programRaw), Median(plain), Median(bare), ratio, maxStall);
        std::printf("%-6s ratio of each repetition's pair: median %.2fx, 25th-75th percentile %.2fx-%.2fx; "
                    "bare QTcpSocket / libmodbus %.2fx\n", "", Median(paired), Percentile(paired, 0.25),
                    Percentile(paired, 0.75), Median(bare) / Median(plain));
        // Missed targets are printed but leave the exit code alone.
        std::printf("%-6s stall per transfer: median %.2f ms, 95th percentile %.2f ms; "
                    "targets: ratio <= 1.20 %s, stall <= 5 ms %s\n", "",
                    Median(stalls), Percentile(stalls, 0.95), ratio <= 1.2 ? "met" : "MISSED",
                    maxStall <= 5.0 ? "met" : "MISSED");
    }
    // The same meter with nothing running, for the machine's own scheduling noise.
    std::vector<double> idle;
    for (int r = 0; r < repetitions; ++r) {
        QEventLoop loop;
        meter.Start();
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        idle.push_back(meter.StopMs());
    }
    std::printf("idle   stall per 50 ms without transfers: median %.2f ms, 95th percentile %.2f ms, max %.2f ms\n",
                Median(idle), Percentile(idle, 0.95), *std::max_element(idle.begin(), idle.end()));
    // Called first in the expression, so the serial road runs even when allOk is already false.
    allOk = RunSerialRoad(serialRepetitions) && allOk;
    std::printf("data %s\n", allOk ? "verified" : "WRONG");
    return allOk ? 0 : 1;
}
