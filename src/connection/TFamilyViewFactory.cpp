/*
 * Turns an instrument's type word into a family, and the family into a view. Create passes the
 * word to FamilyOf and calls the creator found at that index in one table shared by the whole
 * process. SetCreator swaps entries in the same table, so a replacement holds for later Create
 * calls until it is swapped back.
 */
#include "connection/TFamilyViewFactory.h"

#include <array>

#include "families/gwbt/TMainWidget.h"
#include "families/gwrs/TMainWidget.h"
#include "families/qiv/TMainWidget.h"
#include "families/veskme/TMainWidget.h"
#include "settings/TDevInfo.h"

namespace {

using TFamily = TFamilyViewFactory::TFamily;

// Must equal the number of TFamily values, since they index the table unchecked.
constexpr size_t kFamilies = 5;

// One creator per family, indexed by TFamily; tests may swap one for a
// lighter view (SetCreator).
std::array<TFamilyViewFactory::TCreator, kFamilies>& Creators()
{
    // Entries follow the order of TFamily: Logger is 1, so it gets the TQiv view.
    static std::array<TFamilyViewFactory::TCreator, kFamilies> creators = {
        TFamilyViewFactory::TCreator(),                      // Unsupported: no view
        &TFamilyViewFactory::CreateView<TQiv::TMainWidget>,    // TQiv::TMainWidget
        &TFamilyViewFactory::CreateView<TVeskme::TMainWidget>, // TVeskme::TMainWidget
        &TFamilyViewFactory::CreateView<TGwbt::TMainWidget>,   // TGwbt::TMainWidget
        &TFamilyViewFactory::CreateView<TGwrs::TMainWidget>,   // TGwrs::TMainWidget
    };
    return creators;
}

} // namespace

TFamilyViewFactory::TFamily TFamilyViewFactory::FamilyOf(uint16_t deviceType)
{
    switch (deviceType & TDevInfo::DEV_FAMILY_MASK) {
    case TDevInfo::DEV_FAMILY_GATEWAY:
        return (deviceType & TDevInfo::DEV_OPT_BLUETOOTH) ? TFamily::BluetoothGateway : TFamily::Rs485Gateway;
    case TDevInfo::DEV_FAMILY_TRANSMITTER:
        return TFamily::Transmitter;
    case TDevInfo::DEV_FAMILY_LOGGER:
        return TFamily::Logger;
    default:
        break;
    }
    // Legacy words are compared whole, so one extra bit set makes them Unsupported.
    switch (deviceType) {
    case TDevInfo::DEV_LEGACY_0101:
    case TDevInfo::DEV_LEGACY_0105:
    case TDevInfo::DEV_LEGACY_0106:
    case TDevInfo::DEV_LEGACY_0108:
        return TFamily::Transmitter;
    default:
        return TFamily::Unsupported;
    }
}

TFamilyViewFactory::TView TFamilyViewFactory::Create(ModbusClientBase* client, const TDevInfo* info,
                                                     QWidget* parent)
{
    // An empty creator means no view, and calling it would throw std::bad_function_call.
    const TCreator& creator = Creators()[size_t(FamilyOf(info->DeviceType))];
    if (!creator)
        return TView();
    return creator(client, reinterpret_cast<const char*>(info), parent);
}

TFamilyViewFactory::TCreator TFamilyViewFactory::SetCreator(TFamily family, TCreator creator)
{
    // After the swap the parameter holds the previous creator, which a caller can pass back to
    // restore it.
    std::swap(Creators()[size_t(family)], creator);
    return creator;
}
