// Settings-block transfer over Modbus TCP loopback: the program's client
// against a plain libmodbus client doing the same ten chunks with a new
// connection each, and the longest stall of the GUI thread's event loop
// while the program's transfers run.
//
// Usage: bench_transfer [repetitions]

#include "support/InstrumentSimulator.h"
#include "support/MemoryImage.h"

#include "modbus/ModbusClientTcpip.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <modbus/modbus.h>
#include <QtNetwork/QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRegister = 2000;
constexpr int kBytes = 2200;
constexpr int kChunk = 224;

// The program's client without the pause between chunks, so the two clients
// are compared on the exchanges alone.
class TNoPauseClient : public ModbusClientTcpip
{
protected:
    void ChunkPause() override {}
};

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Longest gap between ticks of a 1 ms timer in the GUI thread.
class TStallMeter : public QObject
{
public:
    TStallMeter()
    {
        timer.setInterval(1);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                longest = std::max(longest, now - last);
            last = now;
        });
    }
    void Start() { last = -1; longest = 0; clock.start(); timer.start(); }
    double StopMs() { timer.stop(); return longest / 1e6; }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longest = 0;
};

// One whole transfer through the program's client; milliseconds from
// AddRequest to the Callback arriving in the GUI thread.
double ProgramTransfer(ModbusClientTcpip& client, uint8_t function, QByteArray& buffer, uint32_t* code)
{
    ModbusClientBase::TRequest request(buffer.data(), kBytes, function, kRegister, kBytes / 2, 3);
    request.bytesPerRequest = kChunk;
    QEventLoop loop;
    QElapsedTimer elapsed;
    const auto connection = QObject::connect(&client, &ModbusClientBase::Callback, &loop,
        [&](uint32_t result, ModbusClientBase::TRequest* done) {
            if (done == &request) {
                *code = result;
                loop.quit();
            }
        }, Qt::QueuedConnection);
    elapsed.start();
    client.AddRequest(&request);
    loop.exec();
    const double ms = elapsed.nsecsElapsed() / 1e6;
    QObject::disconnect(connection);
    return ms;
}

// The same ten chunks through libmodbus, a new connection for each.
double LibmodbusTransfer(uint16_t port, bool write, std::vector<uint16_t>& registers, bool* ok)
{
    QElapsedTimer elapsed;
    elapsed.start();
    *ok = true;
    for (int offset = 0; offset < kBytes; offset += kChunk) {
        const int count = std::min(kChunk, kBytes - offset) / 2;
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        modbus_set_slave(ctx, TInstrumentSimulator::kSlave);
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

// The floor the program's transport stands on: a bare QTcpSocket in one
// thread making the same ten read exchanges, a connection each.
double QtSocketRead(uint16_t port)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QTcpSocket socket;
    uint16_t transaction = 0;
    for (int offset = 0; offset < kBytes; offset += kChunk) {
        const int count = std::min(kChunk, kBytes - offset) / 2;
        const int reg = kRegister + offset / 2;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        socket.waitForConnected(3000);
        ++transaction;
        const char frame[12] = {char(transaction >> 8), char(transaction), 0, 0, 0, 6,
                                char(TInstrumentSimulator::kSlave), 3, char(reg >> 8), char(reg),
                                char(count >> 8), char(count)};
        socket.write(frame, sizeof frame);
        while (socket.bytesAvailable() < 9 + 2 * count && socket.waitForReadyRead(3000)) {
        }
        socket.readAll();
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(3000);
    }
    return elapsed.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

    TInstrumentSimulator sim;
    if (!sim.StartTcp()) {
        std::fprintf(stderr, "simulator did not start\n");
        return 2;
    }
    QByteArray image(kBytes - 4, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 13 + 7);
    image = WithCrc32Trailer(image);
    sim.SetHoldingImage(kRegister, image);

    ModbusClientTcpip::TSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = sim.TcpPort();
    TNoPauseClient noPause;
    noPause.settings = settings;
    noPause.SetAddressAndMode(503);
    ModbusClientTcpip withPause(settings);
    withPause.SetAddressAndMode(503);

    TStallMeter meter;
    bool allOk = true;
    std::printf("2200 bytes at register %d, %d bytes per exchange, Modbus TCP loopback, %d repetitions\n",
                kRegister, kChunk, repetitions);
    std::printf("%-6s %14s %14s %14s %9s %12s\n", "", "program-pauses", "program+meter", "libmodbus", "ratio",
                "max stall");
    for (const bool write : {false, true}) {
        std::vector<double> program, programRaw, plain, stalls;
        for (int r = 0; r < repetitions; ++r) {
            uint32_t code = 1;
            QByteArray buffer = write ? image : QByteArray(kBytes, '\0');
            // Timed without the stall meter, whose 1 ms ticks would compete
            // with the exchanges for the CPU.
            program.push_back(ProgramTransfer(noPause, write ? 16 : 3, buffer, &code));
            allOk = allOk && code == 0 && buffer == image;

            buffer = write ? image : QByteArray(kBytes, '\0');
            meter.Start();
            programRaw.push_back(ProgramTransfer(withPause, write ? 16 : 3, buffer, &code));
            stalls.push_back(meter.StopMs());
            allOk = allOk && code == 0 && buffer == image;

            std::vector<uint16_t> registers(kBytes / 2);
            if (write) {
                const QVector<uint16_t> values = ImageToRegisters(image);
                std::copy(values.begin(), values.end(), registers.begin());
            }
            bool ok = false;
            plain.push_back(LibmodbusTransfer(sim.TcpPort(), write, registers, &ok));
            allOk = allOk && ok && RegistersToImage(QVector<uint16_t>(registers.begin(), registers.end())) == image;
        }
        const double ratio = Median(program) / Median(plain);
        std::printf("%-6s %11.2f ms %11.2f ms %11.2f ms %8.2fx %9.2f ms\n", write ? "write" : "read",
                    Median(program), Median(programRaw), Median(plain), ratio,
                    *std::max_element(stalls.begin(), stalls.end()));
        std::printf("%-6s stall per transfer: median %.2f ms, 95th percentile %.2f ms; "
                    "targets: ratio <= 1.20 %s, stall <= 5 ms %s\n", "",
                    Median(stalls), Percentile(stalls, 0.95), ratio <= 1.2 ? "met" : "MISSED",
                    *std::max_element(stalls.begin(), stalls.end()) <= 5.0 ? "met" : "MISSED");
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
    std::vector<double> bare;
    for (int r = 0; r < repetitions; ++r)
        bare.push_back(QtSocketRead(sim.TcpPort()));
    std::printf("bare QTcpSocket, same 10 read exchanges in one thread: median %.2f ms\n", Median(bare));
    std::printf("data %s\n", allOk ? "verified" : "WRONG");
    return allOk ? 0 : 1;
}
