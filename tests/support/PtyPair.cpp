/*
 * Builds the pseudo-terminal line a test talks over, either through a socat process or from a
 * master and slave opened in this process. Both ways in begin with Stop(), so an object can be
 * started again, and they leave their descriptors, process and link names in the members that
 * Stop() later releases. A stall of the client's output rests on a further descriptor, opened
 * through the client link on demand.
 */
#include "PtyPair.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>

#include <atomic>
#include <cstdlib>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
std::atomic<int> pairCounter{0};

bool LinkReady(const QString& path)
{
    const QFileInfo info(path);
    // A link can exist before its device does, so the target is checked too.
    return info.isSymLink() && QFileInfo::exists(info.symLinkTarget());
}
}

TPtyPair::TPtyPair() = default;

TPtyPair::~TPtyPair()
{
    Stop();
}

namespace {
QString UniqueBase()
{
    // The counter separates pairs within one process: in /tmp, process 1234 gets
    // /tmp/cfgpty-1234-0 first, then /tmp/cfgpty-1234-1.
    return QStringLiteral("%1/cfgpty-%2-%3")
        .arg(QDir::tempPath())
        .arg(QCoreApplication::applicationPid())
        .arg(pairCounter.fetch_add(1));
}

bool MakeRaw(int fd)
{
    termios tio {};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B115200);
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}
}

bool TPtyPair::StartDirect()
{
    Stop();
    masterFd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (masterFd < 0 || ::grantpt(masterFd) != 0 || ::unlockpt(masterFd) != 0) {
        Stop();
        return false;
    }
    const char* slave = ::ptsname(masterFd);
    if (!slave) {
        Stop();
        return false;
    }
    const QString slavePath = QString::fromLocal8Bit(slave);
    heldSlaveFd = ::open(slave, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (heldSlaveFd < 0 || !MakeRaw(heldSlaveFd)) {
        Stop();
        return false;
    }
    clientEnd = UniqueBase() + QStringLiteral("-a");
    // Linking fails on a name that exists, so a leftover of an earlier process with the same id
    // goes first.
    QFile::remove(clientEnd);
    if (!QFile::link(slavePath, clientEnd)) {
        Stop();
        return false;
    }
    return true;
}

bool TPtyPair::Start(int timeoutMs)
{
    Stop();
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (exe.isEmpty())
        return false;
    const QString base = UniqueBase();
    clientEnd = base + QStringLiteral("-a");
    farEnd = base + QStringLiteral("-b");
    QFile::remove(clientEnd);
    QFile::remove(farEnd);

    socat = std::make_unique<QProcess>();
    socat->setProgram(exe);
    socat->setArguments({QStringLiteral("pty,raw,echo=0,link=") + clientEnd,
                         QStringLiteral("pty,raw,echo=0,link=") + farEnd});
    socat->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    socat->start();
    if (!socat->waitForStarted(timeoutMs)) {
        socat.reset();
        return false;
    }
    // The links get a fresh allowance after the process start, so with 5000 a call may take about
    // 10 seconds.
    const QDeadlineTimer deadline(timeoutMs);
    while (!(LinkReady(clientEnd) && LinkReady(farEnd))) {
        if (deadline.hasExpired() || socat->state() != QProcess::Running) {
            Stop();
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

bool TPtyPair::SetClientOutputStalled(bool stalled)
{
    // Releasing with nothing held succeeds at once, which lets Stop() call this unconditionally. A
    // repeated stall reuses the descriptor already open.
    if (heldClientFd < 0) {
        if (!stalled)
            return true;
        heldClientFd = ::open(clientEnd.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (heldClientFd < 0)
            return false;
    }
    const bool done = ::tcflow(heldClientFd, stalled ? TCOOFF : TCOON) == 0;
    if (!stalled) {
        ::close(heldClientFd);
        heldClientFd = -1;
    }
    return done;
}

void TPtyPair::Stop()
{
    SetClientOutputStalled(false);
    if (socat) {
        if (socat->state() != QProcess::NotRunning) {
            socat->terminate();
            // A process that ignores the polite request for 3 seconds is killed.
            if (!socat->waitForFinished(3000)) {
                socat->kill();
                socat->waitForFinished(3000);
            }
        }
        socat.reset();
    }
    if (heldSlaveFd >= 0)
        ::close(heldSlaveFd);
    heldSlaveFd = -1;
    if (masterFd >= 0)
        ::close(masterFd);
    masterFd = -1;
    if (!clientEnd.isEmpty())
        QFile::remove(clientEnd);
    if (!farEnd.isEmpty())
        QFile::remove(farEnd);
    // With the descriptors at -1 and the names empty, a second Stop() finds nothing to do.
    clientEnd.clear();
    farEnd.clear();
}

bool TPtyPair::IsRunning() const
{
    return masterFd >= 0 || (socat && socat->state() == QProcess::Running);
}
