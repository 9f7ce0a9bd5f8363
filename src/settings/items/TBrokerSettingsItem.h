#pragma once

#include "settings/TSettingsItemsGroup.h"

#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;
struct TBrokerSettings;
struct TMqttPublishSettings;
struct TMqttTopic;

// Connection to an MQTT broker together with the publication record in
// front of it. Loggers pass their TMqttPublishSettings (topic, payload,
// zone); gateways (gatewayMode) pass a bare TMqttTopic, and the group never
// reads or writes past it. In cloud mode the broker is the maker's cloud
// service and the instrument is known by object login, password and name.
// The cloud form shows its host row only while the record has no host.
// The password never appears in clear in the tree: its row shows one mask
// character per character, and only the open editor holds the text.
class TBrokerSettingsItem : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    TBrokerSettingsItem(bool gatewayMode, bool cloudMode, TBrokerSettings* broker, void* publication,
                        QTreeWidget* tree);

    // The label of the host row, wherever the host is spoken of.
    static QString HostLabel();

    void UpdateView() override;
    QWidget* CreateEditor(QWidget* parent, const QModelIndex& index) const override;
    bool SetEditorData(QWidget* editor, const QModelIndex& index) const override;
    bool SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    enum Row {
        HostRow = 0,
        PortRow,
        ClientIdRow,
        LoginRow,
        PasswordRow,
        PublishPeriodRow,
        KeepAliveRow,
        ObjectNameRow,
        QosRow,
        ErrorScenarioRow,
        AddressInTopicRow,
        TopicRow,
        PayloadRow,
        ZoneRow,
        RowCount
    };

private:
    bool gatewayMode;
    bool cloudMode;
    TBrokerSettings* broker;
    TMqttTopic* topic;             // the publication's topic, in both modes
    TMqttPublishSettings* publish; // the whole publication record; null in gateway mode
    QStringList qosItems;
    QStringList errorScenarioItems;
    QStringList yesNoItems;
    QTreeWidgetItem* rows[RowCount];
};
