#pragma once

#include "settings/TSettingsItemsGroup.h"

#include <QPointer>
#include <QStringList>

#include <cstdint>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
struct TMbtcpipSettings;

// The instrument's Ethernet interface: automatic configuration, the four
// IPv4 addresses and the server's keep-alive. While automatic configuration
// is on, the four address rows are greyed out.
class TMbtcpipSettingsItem : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    TMbtcpipSettingsItem(TMbtcpipSettings* record, QTreeWidget* tree);

    void UpdateView() override;
    QWidget* CreateEditor(QWidget* parent, const QModelIndex& index) const override;
    bool SetEditorData(QWidget* editor, const QModelIndex& index) const override;
    bool SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    enum Row { DhcpRow = 0, IpAddressRow, NetMaskRow, GatewayRow, DnsServerRow, KeepAliveRow, RowCount };

    // Dotted-quad text of an address whose first octet is the lowest byte.
    static QString AddressToText(uint32_t address);
    // Parses a dotted quad into the same order; false unless it has exactly
    // four parts (a part that is not a number counts as 0).
    static bool TextToAddress(const QString& text, uint32_t& address);

public slots:
    // Marks the address editor red while its text is not a complete address.
    void IpTextChanged();

private:
    void ApplyDhcpRule(bool automatic);
    uint32_t* AddressField(int row) const;

    TMbtcpipSettings* record;
    QStringList offOn;
    QTreeWidgetItem* rows[RowCount];
    mutable QPointer<QLineEdit> ipEditor;
};
