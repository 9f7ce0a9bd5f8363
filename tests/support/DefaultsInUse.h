#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QTemporaryDir>

// Puts in use, for as long as it lives, the program's defaults as a
// "defaults.ini" holding `content` gives them (read by the program's own
// reader); afterwards the defaults beside the executable are in use again.
class TDefaultsInUse
{
public:
    explicit TDefaultsInUse(const QByteArray& content);
    ~TDefaultsInUse();

    TDefaultsInUse(const TDefaultsInUse&) = delete;
    TDefaultsInUse& operator=(const TDefaultsInUse&) = delete;

    bool IsValid() const { return valid; }

private:
    QTemporaryDir dir;
    bool valid = false;
};
