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

namespace {
std::atomic<int> pairCounter{0};

bool LinkReady(const QString& path)
{
    const QFileInfo info(path);
    return info.isSymLink() && QFileInfo::exists(info.symLinkTarget());
}
}

TPtyPair::TPtyPair() = default;

TPtyPair::~TPtyPair()
{
    Stop();
}

bool TPtyPair::Start(int timeoutMs)
{
    Stop();
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (exe.isEmpty())
        return false;
    const QString base = QStringLiteral("%1/cfgpty-%2-%3")
        .arg(QDir::tempPath())
        .arg(QCoreApplication::applicationPid())
        .arg(pairCounter.fetch_add(1));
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

void TPtyPair::Stop()
{
    if (socat) {
        if (socat->state() != QProcess::NotRunning) {
            socat->terminate();
            if (!socat->waitForFinished(3000)) {
                socat->kill();
                socat->waitForFinished(3000);
            }
        }
        socat.reset();
    }
    if (!clientEnd.isEmpty())
        QFile::remove(clientEnd);
    if (!farEnd.isEmpty())
        QFile::remove(farEnd);
}

bool TPtyPair::IsRunning() const
{
    return socat && socat->state() == QProcess::Running;
}
