/*
 * Builds a widget with a settings tree holding a single device information group, and wraps it as
 * a family view. Create picks the minimum size by family and passes it to the constructor, which
 * also uses it as the initial size.
 */
#include "support/PlaceholderView.h"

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
    // The descriptor bytes are reinterpreted in place, not copied here, so they must already have
    // the layout of a TDevInfo.
    tree = new TIdentityTree(reinterpret_cast<const TDevInfo*>(deviceDescriptor), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree);
    setMinimumSize(minimumSize);
    resize(minimumSize);
}

TFamilyViewFactory::TView TPlaceholderView::Create(TFamilyViewFactory::TFamily family, ModbusClientBase* client,
                                                   const char* deviceDescriptor, QWidget* parent)
{
    // The request callback returns an empty list and the last two members stay empty, so this view
    // contributes no requests.
    return TFamilyViewFactory::TView{new TPlaceholderView(client, deviceDescriptor, MinimumSize(family), parent),
                                     [] { return TFamilyViewFactory::TRequestList(); }, {}, {}};
}

QSize TPlaceholderView::MinimumSize(TFamilyViewFactory::TFamily family)
{
    using TFamily = TFamilyViewFactory::TFamily;
    switch (family) {
    case TFamily::Logger:
    case TFamily::Transmitter:
        return QSize(800, 400);
    case TFamily::BluetoothGateway:
        return QSize(950, 400);
    case TFamily::Rs485Gateway:
        return QSize(900, 400);
    // Falls through to a default QSize, which is invalid (-1 by -1) rather than zero.
    case TFamily::Unsupported:
        break;
    }
    return QSize();
}
