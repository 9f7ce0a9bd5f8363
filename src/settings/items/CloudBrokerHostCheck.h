#pragma once

class QWidget;
struct TBrokerSettings;

// Whether a block whose broker group shows the cloud form may be saved with
// `broker` as it stands. An instrument reaches the cloud service only through
// the broker host, which that form keeps out of sight; so a save that would
// leave the host empty goes only if the engineer, asked over `page`, says
// so. With a host the save goes without a word.
bool MaySaveCloudBroker(const TBrokerSettings& broker, QWidget* page);
