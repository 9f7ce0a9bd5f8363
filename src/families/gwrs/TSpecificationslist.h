#pragma once

#include <QList>

#include <cstdint>

#include "settings/TSettingsTreewidget.h"

class TGlobalSettingsDelegate;
class TOnespecItem;

namespace TGwrs {

class THeldRequests;

// The gateway's three request specifications with their MQTT add-ons. The
// groups are kept apart from the base's list: a transfer error hides the
// view without marking them.
class TSpecificationslist : public TSettingsTreewidget
{
public:
    // `specs`: the three specifications, followed by their three add-ons.
    TSpecificationslist(uint8_t* specs, QWidget* parent);
    ~TSpecificationslist() override;

    void Refresh() override;

    const QList<TOnespecItem*>& SpecItems() const { return specItems; }

    // Hands each request group what the gateway holds of its request; the
    // next Refresh shows it. `held` outlives the tree.
    void SetHeld(const THeldRequests& held);

private:
    uint8_t* specs;
    QList<TOnespecItem*> specItems;
    TGlobalSettingsDelegate* delegate;
};

} // namespace TGwrs
