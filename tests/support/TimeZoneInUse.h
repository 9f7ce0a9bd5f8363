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

    // Whether the zone is in force for the program (Qt's local time keeps
    // the offset asked for, not only the environment) and shows the instant
    // `secs` since the epoch on another date and at another hour than UTC
    // does, so that a time shown in the wrong one of the two cannot pass for
    // the other. Says why not, as a warning, when it is not.
    bool ShowsAwayFromUtc(qint64 secs) const;

private:
    const int secondsAheadOfUtc;
    const bool wasSet;
    const QByteArray previous;
};
