#include "TimeZoneInUse.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <ctime>

namespace {

// The POSIX form names the zone in angle brackets and counts the offset the
// other way round, as the time to add to local time to get UTC:
// "<+0530>-05:30" is five and a half hours ahead.
QByteArray FixedZone(int secondsAheadOfUtc)
{
    const int seconds = qAbs(secondsAheadOfUtc);
    const QString hours = QStringLiteral("%1").arg(seconds / 3600, 2, 10, QLatin1Char('0'));
    const QString minutes = QStringLiteral("%1").arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'));
    const bool ahead = secondsAheadOfUtc > 0;
    const QString sign = ahead ? QStringLiteral("+") : QStringLiteral("-");
    const QString posixSign = ahead ? QStringLiteral("-") : QString();
    return QStringLiteral("<%1%2%3>%4%2:%3").arg(sign, hours, minutes, posixSign).toLatin1();
}

} // namespace

TTimeZoneInUse::TTimeZoneInUse(int secondsAheadOfUtc)
    : secondsAheadOfUtc(secondsAheadOfUtc)
    , wasSet(qEnvironmentVariableIsSet("TZ"))
    , previous(qgetenv("TZ"))
{
    qputenv("TZ", FixedZone(secondsAheadOfUtc));
    tzset();
}

TTimeZoneInUse::~TTimeZoneInUse()
{
    if (wasSet)
        qputenv("TZ", previous);
    else
        qunsetenv("TZ");
    tzset();
}

bool TTimeZoneInUse::ShowsAwayFromUtc(qint64 secs) const
{
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    if (offset != secondsAheadOfUtc) {
        qWarning() << "local time keeps" << offset << "s ahead of UTC, not" << secondsAheadOfUtc;
        return false;
    }
    const QDateTime local = QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime);
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
    if (local.date() == utc.date() || local.time().hour() == utc.time().hour()) {
        qWarning() << "local" << local << "shares its date or hour with" << utc;
        return false;
    }
    return true;
}
