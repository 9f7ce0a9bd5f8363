#pragma once

class QWidget;
struct TBrokerSettings;

// Whether a block whose broker group shows the cloud form may be saved with
// `broker` as it stands. An instrument reaches the cloud service only through
// the broker host, which that form keeps out of sight; so a save that would
// leave the host empty, where the instrument may hold one, goes only if the
// engineer, asked over `page`, says so. `held` is the broker record the
// instrument is known to hold, null when nothing is known of it: if that
// has no host either, there is no link to lose and the save goes without a
// word, as it does with a host.
bool MaySaveCloudBroker(const TBrokerSettings& broker, const TBrokerSettings* held, QWidget* page);
