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

public slots:
    // Copies the page's inputs into the shared parameters and into the
    // page's own client, and returns that client.
    virtual ModbusClientBase* GetClient() = 0;
    // The page currently holds a usable address.
    virtual bool CanOpen() = 0;
    // After every successful identification read made through this page.
    virtual void OnConnected() = 0;

signals:
    void CanOpenSetEnabled(bool enabled);
};
