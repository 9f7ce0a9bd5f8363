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

    // A created view and what its work window and the connection window need
    // of it, so that neither has to know the view's type.
    struct TView
    {
        QWidget* widget = nullptr;
        // Every request the view (and its pages) can have queued or running,
        // so its window is freed only when the client is done with them.
        std::function<TRequestList()> requests;
        // Whether a close asked of the view waits for a transfer of its own
        // to end; empty for a view that never puts a close off.
        std::function<bool()> closePutOff;
        // Calls `handler`, for as long as `context` lives, whenever a close
        // the view had put off ends with the view still open; empty for a
        // view that never says so.
        std::function<void(QObject* context, std::function<void()> handler)> onCloseAbandoned;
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
    // its own destruction safe (as the common frame's pages do). A view that
    // can put its close off says so with `bool IsClosePutOff() const` and
    // the signal `CloseAbandoned()`.
    template<class T>
    static TView CreateView(ModbusClientBase* client, const char* deviceDescriptor, QWidget* parent)
    {
        T* view = new T(client, deviceDescriptor, parent);
        TView created;
        created.widget = view;
        if constexpr (HasRequests<T>::value)
            created.requests = [view] { return TRequestList(view->Requests()); };
        if constexpr (HasClosePutOff<T>::value)
            created.closePutOff = [view] { return bool(view->IsClosePutOff()); };
        if constexpr (HasCloseAbandoned<T>::value) {
            created.onCloseAbandoned = [view](QObject* context, std::function<void()> handler) {
                QObject::connect(view, &T::CloseAbandoned, context, std::move(handler));
            };
        }
        return created;
    }

private:
    template<class T, class = void>
    struct HasRequests : std::false_type {};
    template<class T>
    struct HasRequests<T, std::void_t<decltype(std::declval<const T&>().Requests())>>
        : std::is_convertible<decltype(std::declval<const T&>().Requests()), TRequestList> {};

    template<class T, class = void>
    struct HasClosePutOff : std::false_type {};
    template<class T>
    struct HasClosePutOff<T, std::void_t<decltype(std::declval<const T&>().IsClosePutOff())>>
        : std::is_convertible<decltype(std::declval<const T&>().IsClosePutOff()), bool> {};

    template<class T, class = void>
    struct HasCloseAbandoned : std::false_type {};
    template<class T>
    struct HasCloseAbandoned<T, std::void_t<decltype(&T::CloseAbandoned)>> : std::true_type {};
};
