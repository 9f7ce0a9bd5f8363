// The single-instance guard with real processes: this executable re-launches
// itself as a holder ("--hold <semaphore key> <memory key>") that takes the
// guard, reports what it found and keeps it until told to quit or killed.

#include "app/SingleInstance.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

int Hold(const QString& semaphoreKey, const QString& memoryKey)
{
    TSingleInstance guard(semaphoreKey, memoryKey);
    std::printf("another=%d\n", guard.AnotherRunning() ? 1 : 0);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
    }
    return guard.AnotherRunning() ? 1 : 0;
}

int keyCounter = 0;

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void secondInstanceIsDetected();
    void nextStartAfterExitRuns();
    void segmentOfKilledHolderDoesNotBlock();
    void ofInstancesStartedTogetherOneWins();

private:
    // Starts a holder and waits for its report; null on failure.
    QProcess* StartHolder();
    static int Report(QProcess* holder, int timeoutMs = 10000);
    void Quit(QProcess* holder);

    QString semaphoreKey;
    QString memoryKey;
    QList<QProcess*> holders;
};

void TestSingleInstance::init()
{
    ++keyCounter;
    const QString tag = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(keyCounter);
    semaphoreKey = QStringLiteral("cfgtest-sem-") + tag;
    memoryKey = QStringLiteral("cfgtest-mem-") + tag;
}

void TestSingleInstance::cleanup()
{
    for (QProcess* holder : holders) {
        if (holder->state() != QProcess::NotRunning) {
            holder->kill();
            holder->waitForFinished(5000);
        }
        delete holder;
    }
    holders.clear();
    // A killed holder may have left the segment behind: the last guard of the
    // test's keys removes it.
    TSingleInstance sweep(semaphoreKey, memoryKey);
}

QProcess* TestSingleInstance::StartHolder()
{
    auto* holder = new QProcess;
    holders.append(holder);
    holder->setProgram(QCoreApplication::applicationFilePath());
    holder->setArguments({QStringLiteral("--hold"), semaphoreKey, memoryKey});
    holder->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder->start();
    return holder->waitForStarted(10000) ? holder : nullptr;
}

int TestSingleInstance::Report(QProcess* holder, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!holder->canReadLine() && !deadline.hasExpired())
        holder->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    const QByteArray line = holder->readLine().trimmed();
    if (line == "another=0")
        return 0;
    if (line == "another=1")
        return 1;
    return -1;
}

void TestSingleInstance::Quit(QProcess* holder)
{
    holder->write("quit\n");
    holder->closeWriteChannel();
    QVERIFY(holder->waitForFinished(10000));
}

void TestSingleInstance::secondInstanceIsDetected()
{
    QProcess* first = StartHolder();
    QVERIFY(first);
    QCOMPARE(Report(first), 0);

    {
        TSingleInstance here(semaphoreKey, memoryKey);
        QVERIFY(here.AnotherRunning());
    }
    QProcess* second = StartHolder();
    QVERIFY(second);
    QCOMPARE(Report(second), 1);
    Quit(second);
    QCOMPARE(second->exitCode(), 1);

    // The first is unaffected by the second's start and exit.
    QCOMPARE(first->state(), QProcess::Running);
    TSingleInstance again(semaphoreKey, memoryKey);
    QVERIFY(again.AnotherRunning());
}

void TestSingleInstance::nextStartAfterExitRuns()
{
    QProcess* first = StartHolder();
    QVERIFY(first);
    QCOMPARE(Report(first), 0);
    Quit(first);
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);

    QProcess* next = StartHolder();
    QVERIFY(next);
    QCOMPARE(Report(next), 0);
    Quit(next);
}

// A holder killed outright never detaches; its segment must not pass for a
// running instance, while an instance that does run is still seen.
void TestSingleInstance::segmentOfKilledHolderDoesNotBlock()
{
    QProcess* killed = StartHolder();
    QVERIFY(killed);
    QCOMPARE(Report(killed), 0);
    killed->kill();   // SIGKILL
    QVERIFY(killed->waitForFinished(10000));
    QCOMPARE(killed->exitStatus(), QProcess::CrashExit);

    auto here = std::make_unique<TSingleInstance>(semaphoreKey, memoryKey);
    QVERIFY(!here->AnotherRunning());

    QProcess* other = StartHolder();
    QVERIFY(other);
    QCOMPARE(Report(other), 1);
    Quit(other);

    // Killed again, this time with the test's own guard gone first.
    here.reset();
    QProcess* live = StartHolder();
    QVERIFY(live);
    QCOMPARE(Report(live), 0);
    live->kill();
    QVERIFY(live->waitForFinished(10000));
    QProcess* after = StartHolder();
    QVERIFY(after);
    QCOMPARE(Report(after), 0);
    QProcess* blocked = StartHolder();
    QVERIFY(blocked);
    QCOMPARE(Report(blocked), 1);
}

void TestSingleInstance::ofInstancesStartedTogetherOneWins()
{
    QList<QProcess*> started;
    for (int i = 0; i < 5; ++i) {
        QProcess* holder = StartHolder();
        QVERIFY(holder);
        started.append(holder);
    }
    int winners = 0;
    for (QProcess* holder : started) {
        const int report = Report(holder);
        QVERIFY(report == 0 || report == 1);
        if (report == 0)
            ++winners;
    }
    QCOMPARE(winners, 1);
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--hold") == 0)
        return Hold(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
