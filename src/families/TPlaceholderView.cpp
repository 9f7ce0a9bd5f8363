/*
 * Shows one identity group in a tree that fills the widget; the client is only stored, so nothing
 * here sends a request.
 */
#include "families/TPlaceholderView.h"

#include <QtWidgets/QVBoxLayout>

#include "settings/TDevInfo.h"
#include "settings/TSettingsTreewidget.h"
#include "settings/items/TDevInfoItem.h"

namespace {

// The one group the placeholder shows.
class TIdentityTree : public TSettingsTreewidget
{
public:
    TIdentityTree(const TDevInfo* info, QWidget* parent) : TSettingsTreewidget(parent)
    {
        groups.append(new TDevInfoItem(info, this));
    }
};

} // namespace

TPlaceholderView::TPlaceholderView(ModbusClientBase* client, const char* deviceDescriptor,
                                   const QSize& minimumSize, QWidget* parent)
    : QWidget(parent), client(client)
{
    // The cast copies nothing: the descriptor's bytes must already be laid out as TDevInfo, and
    // the tree receives a pointer into the caller's memory.
    tree = new TIdentityTree(reinterpret_cast<const TDevInfo*>(deviceDescriptor), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree);
    setMinimumSize(minimumSize);
    resize(minimumSize);
}
