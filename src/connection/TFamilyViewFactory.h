#pragma once

#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include "modbus/ModbusClientBase.h"

struct TDevInfo;

// Chooses the family view for an identified instrument and creates it
// through a table of creators, one per family.
class TFamilyViewFactory
{
public:
    enum class TFamily { Unsupported, Logger, Transmitter, BluetoothGateway, Rs485Gateway };

    using TRequestList = QList<ModbusClientBase::TRequest*>;

    // A created view and a way to list every request it (and its pages) can
    // have queued or running, so its window is freed only when the client is
    // done with them.
    struct TView
    {
        QWidget* widget = nullptr;
        std::function<TRequestList()> requests;
    };

    // Same arguments as every family view's constructor: the connection's
    // client, the 12 bytes of the identification record (which outlive the
    // view) and the work window as parent.
    using TCreator = std::function<TView(ModbusClientBase* client, const char* deviceDescriptor, QWidget* parent)>;

    static TFamily FamilyOf(uint16_t deviceType);

    // Null widget when the type word names no supported family.
    static TView Create(ModbusClientBase* client, const TDevInfo* info, QWidget* parent);

    // Replaces the creator of a family and returns the previous one (tests).
    static TCreator SetCreator(TFamily family, TCreator creator);

    // Creator of a real family view T, which has the family-view
    // constructor. A view that lists its requests with
    // `QList<ModbusClientBase::TRequest*> Requests() const` is freed only once
    // none of them is queued or running; a view without that list must make
    // its own destruction safe (as the common frame's pages do).
    template<class T>
    static TView CreateView(ModbusClientBase* client, const char* deviceDescriptor, QWidget* parent)
    {
        T* view = new T(client, deviceDescriptor, parent);
        TView created{view, {}};
        if constexpr (HasRequests<T>::value)
            created.requests = [view] { return TRequestList(view->Requests()); };
        return created;
    }

private:
    template<class T, class = void>
    struct HasRequests : std::false_type {};
    template<class T>
    struct HasRequests<T, std::void_t<decltype(std::declval<const T&>().Requests())>>
        : std::is_convertible<decltype(std::declval<const T&>().Requests()), TRequestList> {};
};
