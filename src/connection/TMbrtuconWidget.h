#pragma once

#include <memory>

#include "connection/TConWidget.h"

class QComboBox;
class QTimer;
class QVBoxLayout;
class QHBoxLayout;
class TLabel;
class ModbusClientSerial;
struct TConnectionParams;

// Serial connection page: lists the serial ports, names the instrument on
// the ports of its own USB interface, rescans every second and supplies the
// configured RTU client (slave 247) when the user connects.
class TMbrtuconWidget : public TConWidget
{
    Q_OBJECT

public:
    static constexpr int kPageIndex = 0;
    static constexpr uint16_t kAddressAndMode = 247;   // slave 247, RTU framing
    static constexpr int kRescanMs = 1000;

    TMbrtuconWidget(TConnectionParams* params, QWidget* parent);
    ~TMbrtuconWidget() override;

    QString Choice() const override;
    ModbusClientBase* ClientFor(const QString& choice) override;
    bool CanOpen() override;
    void OnConnectedTo(const QString& choice) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void CanOpenSetEnabled(bool enabled, int index);
    void MakeConnect();

public slots:
    void CheckPorts();

private:
    TConnectionParams* params;
    QVBoxLayout* layout;
    QWidget* body;
    QVBoxLayout* portColumn;
    QVBoxLayout* slaveColumn;
    QComboBox* portCombo;
    // Kept for the life of the page; its destructor lets a running exchange
    // finish and joins the worker before the port goes.
    std::unique_ptr<ModbusClientSerial> client;
    QTimer* timer;
    TLabel* alert;
};
