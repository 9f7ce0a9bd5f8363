/*
 * Runs write requests against a simulator that goes silent, is cut off or stops, and compares the
 * result code, the simulator's log and frameWritten after each run. The log is the independent
 * witness of what arrived, so its size is checked beside the flag. A failed check returns from the
 * function at once, which leaves the later steps undone.
 */
#include "support/FrameWrittenChecks.h"

#include <QtTest/QTest>

#include "support/CallbackRecorder.h"
#include "support/InstrumentSimulator.h"
#include "support/MemoryImage.h"
#include "support/RunRequest.h"

namespace framewritten {

void CheckEachRunTellsOfItself(ModbusClientBase* client, TInstrumentSimulator& sim, uint32_t cutCode,
                               const std::function<void()>& cut, const std::function<void()>& restore,
                               int waitMs)
{
    sim.ClearLog();
    sim.SetSilent(16, 40);
    QByteArray buffer = FillPattern(8, 3);
    ModbusClientBase::TRequest request(buffer.data(), 8, 16, 40, 4, 2);
    request.bytesPerRequest = 4;   // two exchanges; the first is never answered

    QCOMPARE(RunRequest(client, &request, waitMs), 23u);
    // A stalled line may still carry the last frame when the client gives up.
    QVERIFY(sim.WaitForFrames(2, waitMs));
    // Both frames are tries at the first exchange, as the second exchange is not begun while the
    // first has no answer.
    QCOMPARE(sim.Log().size(), 2);
    QVERIFY(request.frameWritten);

    cut();
    QCOMPARE(RunRequest(client, &request, waitMs), cutCode);
    QCOMPARE(sim.Log().size(), 2);
    QVERIFY(!request.frameWritten);

    // Without this the third run would meet the silence again.
    sim.ClearFaults();
    restore();
    QCOMPARE(RunRequest(client, &request, waitMs), 0u);
    // The two earlier frames plus one for each of the two exchanges.
    QCOMPARE(sim.Log().size(), 4);
    QVERIFY(request.frameWritten);
}

void CheckEarlierAttemptCounts(ModbusClientBase* client, TInstrumentSimulator& gone, uint32_t goneCode,
                               int waitMs)
{
    gone.SetSilent(16, 40);
    TCallbackRecorder recorder;
    recorder.Attach(client);
    QByteArray buffer = FillPattern(4, 3);
    ModbusClientBase::TRequest request(buffer.data(), 4, 16, 40, 2, 3);
    client->AddRequest(&request);
    QVERIFY(gone.WaitForFrames(1, waitMs));
    gone.Stop();
    QVERIFY(recorder.WaitFor(&request, waitMs));
    QCOMPARE(recorder.CodeFor(&request), goneCode);
    // Stop leaves the log in place, so it can still be read here.
    QCOMPARE(gone.Log().size(), 1);
    QVERIFY(request.frameWritten);
}

} // namespace framewritten
