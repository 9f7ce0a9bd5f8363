// Start-up: the connection window is the program's window, closing it ends
// the program with 0, and a running instance makes the next one leave with 1.

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLockFile>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <functional>

#include "app/Resources.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "connection/TConSelectWindow.h"
#include "connection/TSerialPortList.h"
#include "support/MessageBoxAnswerer.h"
#include "widgets/TButton.h"

namespace {

TConSelectWindow* ConnectionWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<TConSelectWindow*>(w))
            return window;
    }
    return nullptr;
}

// Runs `step` from the event loop that RunConfigurator starts, retrying
// until it reports success or time runs out (then the loop is ended so the
// test fails instead of hanging).
void WhenRunning(std::function<bool()> step, int remainingMs = 10000)
{
    QTimer::singleShot(20, qApp, [step, remainingMs] {
        if (step())
            return;
        if (remainingMs <= 0) {
            QCoreApplication::exit(99);
            return;
        }
        WhenRunning(step, remainingMs - 20);
    });
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir workDir;
    QString semaphoreKey;
    QString memoryKey;

private slots:
    void initTestCase()
    {
        InitResources();
        QVERIFY(workDir.isValid());
        QVERIFY(QDir::setCurrent(workDir.path()));
        TSerialPortList::SetSource([] { return QList<TSerialPortDescription>(); });
        const QString tag = QString::number(QCoreApplication::applicationPid());
        semaphoreKey = QStringLiteral("cfgtest-startup-sem-") + tag;
        memoryKey = QStringLiteral("cfgtest-startup-mem-") + tag;
    }

    void closingConnectionWindowEndsWithZero()
    {
        QPointer<TConSelectWindow> seen;
        WhenRunning([&seen] {
            TConSelectWindow* window = ConnectionWindow();
            if (!window || !window->isVisible())
                return false;
            seen = window;
            QTest::mouseClick(window->findChild<TButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
            return true;
        });
        // A loop that does not end with the window fails instead of hanging.
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        deadline.start(20000);
        const int code = RunConfigurator(*qApp, semaphoreKey, memoryKey);
        QCOMPARE(code, 0);
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("2.1.2.0"));
        QVERIFY(!qApp->styleSheet().isEmpty());
        // The window was the program's own and went with it.
        QVERIFY(seen.isNull());
        QVERIFY(!ConnectionWindow());
    }

    void runningInstanceMakesTheNextLeave()
    {
        TSingleInstance first(semaphoreKey, memoryKey);
        QVERIFY(!first.AnotherRunning());
        TMessageBoxAnswerer answerer;
        // Should a connection window come up all the same, it is noted and
        // closed, so that the test fails instead of waiting forever.
        bool windowShown = false;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&windowShown] {
            if (ConnectionWindow()) {
                windowShown = true;
                QCoreApplication::exit(99);
            }
        });
        watcher.start(20);
        const int code = RunConfigurator(*qApp, semaphoreKey, memoryKey);
        QCOMPARE(code, 1);
        QCOMPARE(answerer.Count(), 1);
        QCOMPARE(answerer.Seen().at(0).icon, QMessageBox::Warning);
        QCOMPARE(answerer.Seen().at(0).text,
                 QStringLiteral("Приложение уже запущено.\nВы можете запустить только один экземпляр приложения."));
        QVERIFY(!windowShown);
        QVERIFY(!ConnectionWindow());
    }

    // The program itself, with the real keys: it shows the connection window
    // (whose network page leaves "ini.xml" in its working directory) and keeps
    // running until closed. Runs of this test on one machine take turns.
    void programShowsConnectionWindow()
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/Configurator");
        QVERIFY2(QFile::exists(program), "the program is built beside the tests");
        QLockFile lock(QStringLiteral("/tmp/cfg-startup-real-keys.lock"));
        if (!lock.tryLock(120000))
            QSKIP("another run holds the program's single-instance keys");

        QTemporaryDir runDir;
        QVERIFY(runDir.isValid());
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(runDir.path());
        process.start(program, {});
        QVERIFY(process.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runDir.filePath(QStringLiteral("ini.xml"))), 15000);
        QCOMPARE(process.state(), QProcess::Running);
        process.kill();
        QVERIFY(process.waitForFinished(10000));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
