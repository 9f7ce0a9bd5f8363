#pragma once

#include <QtWidgets/QWidget>

#include "modbus/ModbusClientBase.h"

// A page of the connection window: it keeps its own client, fills it from
// its inputs on request and says whether its inputs can be connected.
class TConWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TConWidget(QWidget* parent);

    // The page's inputs as they stand, in one text. A connection asked for
    // now may be made a little later (once the old work window has gone);
    // it is made with what was chosen at the click, whatever the page shows
    // by then (a port rescan may have changed the selection).
    virtual QString Choice() const = 0;
    // Copies `choice` into the shared parameters and into the page's own
    // client, and returns that client.
    virtual ModbusClientBase* ClientFor(const QString& choice) = 0;
    // After every successful identification read made with `choice`.
    virtual void OnConnectedTo(const QString& choice) = 0;

public slots:
    // The page currently holds a usable address.
    virtual bool CanOpen() = 0;

signals:
    void CanOpenSetEnabled(bool enabled);
};
