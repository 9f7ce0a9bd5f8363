/*
 * Zeroes the time settings, then fills in their factory values.
 */
#include "settings/records/TNtpSettings.h"

#include <algorithm>
#include <cstring>

#include "settings/TSystemDefaults.h"

TNtpSettings::TNtpSettings()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    const QByteArray& host = TSystemDefaults::Instance().NtpServerBytes();
    // Copies at most 31 bytes, so the zeroed last byte ends the text.
    std::memcpy(server, host.constData(), std::min(size_t(host.size()), sizeof(server) - 1));
    utcHours = 7;
    utcMinutes = 0;
    syncPeriod = 60;
}
