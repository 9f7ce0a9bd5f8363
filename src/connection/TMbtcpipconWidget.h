#pragma once

#include <memory>

#include "connection/TConWidget.h"
#include "connection/TConnectionHistory.h"

class QComboBox;
class QVBoxLayout;
class ModbusClientTcpip;
struct TConnectionParams;

// Network connection page: an editable IPv4-address-with-port field that
// helps typing, remembers the addresses that led to a successful
// identification in "ini.xml", and supplies the configured TCP client.
class TMbtcpipconWidget : public TConWidget
{
    Q_OBJECT

public:
    static constexpr int kPageIndex = 1;
    static constexpr uint16_t kAddressAndMode = 503;   // unit 247, Modbus TCP framing

    TMbtcpipconWidget(TConnectionParams* params, QWidget* parent);
    ~TMbtcpipconWidget() override;

    QString Choice() const override;
    ModbusClientBase* ClientFor(const QString& choice) override;
    bool CanOpen() override;
    void OnConnectedTo(const QString& choice) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // "a.b.c.d:port", each octet 0..255, the port 0..65535; nothing else.
    static QString AddressPattern();
    // Octets are decimal whatever their leading zeros ("010" is 10); a text
    // that is no dotted quad comes back unchanged.
    static QString CanonicalHost(const QString& host);
    static QString HistoryFileName();

signals:
    void CanOpenSetEnabled(bool enabled, int index);
    void MakeConnect();

public slots:
    void TextChanged(QString host_port);

private:
    void LoadHistory();
    void SaveHistory();
    void AddToHistory(const QString& host, const QString& port);
    void RefreshHistoryCombo();
    // Typing help: a dot after the third digit of one of the first three
    // octets. True when the key has been handled.
    bool InsertDigitWithDot(const QString& typed);
    void InsertDefaultPort();

    TConnectionParams* params;
    QVBoxLayout* layout;
    QComboBox* addressCombo;
    TConnectionHistory history;
    std::unique_ptr<ModbusClientTcpip> client;
};
