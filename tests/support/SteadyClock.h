#pragma once

#include <QtCore/QtGlobal>

#include <chrono>

// The one clock the test peers and the stall watch share: milliseconds of
// the monotonic clock, which runs on while a process is stopped.
inline qint64 SteadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
