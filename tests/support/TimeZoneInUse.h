#pragma once

#include <QtCore/QByteArray>

// Puts this process, for as long as it lives, in a fixed zone the given
// seconds ahead of UTC (negative: behind), without summer time and without
// the zone database; afterwards the zone it had before is in use again. The
// tests run at UTC, where a time shown in local time cannot be told from one
// shown in UTC.
class TTimeZoneInUse
{
public:
    explicit TTimeZoneInUse(int secondsAheadOfUtc);
    ~TTimeZoneInUse();

    TTimeZoneInUse(const TTimeZoneInUse&) = delete;
    TTimeZoneInUse& operator=(const TTimeZoneInUse&) = delete;

    // Seconds ahead of UTC that Qt's local time now keeps: the proof that
    // the zone is in force for the program, not only in the environment.
    static int Offset();
    // Whether local time shows the instant `secs` since the epoch on another
    // date and at another hour than UTC does, so that a time shown in the
    // wrong one of the two cannot pass for the other.
    static bool MovesDateAndHour(qint64 secs);

private:
    const bool wasSet;
    const QByteArray previous;
};
