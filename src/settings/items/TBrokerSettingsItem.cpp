/*
 * Shows a broker record and a topic or publication record as tree rows and writes edits back into
 * them. Two mode flags, fixed at construction, choose the labels and the hidden rows; the row
 * number then decides the editor, its limits and the field or flag bit behind it. UpdateView fills
 * the rows, CreateEditor and SetEditorData open an editor, and SetModelData stores its value in
 * the record first and then in the row, so whoever reacts to the row's change finds the record up
 * to date. The records are held by pointer and must outlive the group.
 */
#include "settings/items/TBrokerSettingsItem.h"

#include "settings/Cp1251.h"
#include "settings/editors/TSpinBox.h"
#include "settings/items/EditorRows.h"
#include "settings/items/GroupRows.h"
#include "settings/items/StoreTerminatedText.h"
#include "settings/items/TWifiSettingsItem.h"
#include "settings/records/TBrokerSettings.h"
#include "settings/records/TMqttPublishSettings.h"
#include "settings/records/TMqttTopic.h"

#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {

struct TSpinRange
{
    int minimum;
    int maximum;
};

TSpinRange RangeOfRow(int row)
{
    // Limits follow the units in the labels: 1440 minutes is one day, 7200 seconds two hours.
    switch (row) {
    case TBrokerSettingsItem::PortRow:
        return {100, 65535};
    case TBrokerSettingsItem::PublishPeriodRow:
        return {1, 1440};
    case TBrokerSettingsItem::KeepAliveRow:
        return {5, 7200};
    default: // ZoneRow
        return {0, 65535};
    }
}

// The flag bit each combo row edits.
uint8_t BitOfRow(int row)
{
    // Called for the three combo rows alone; another row would fall through to the address bit.
    switch (row) {
    case TBrokerSettingsItem::QosRow:
        return TBrokerSettings::FLAG_QOS1;
    case TBrokerSettingsItem::ErrorScenarioRow:
        return TBrokerSettings::FLAG_SKIP_ON_ERROR;
    default: // AddressInTopicRow
        return TBrokerSettings::FLAG_ADDRESS_IN_TOPIC;
    }
}

// A row in neither this list nor IsNumberRow is edited as a combo, so a new text or number row has
// to be entered in one of them.
bool IsTextRow(int row)
{
    switch (row) {
    case TBrokerSettingsItem::HostRow:
    case TBrokerSettingsItem::ClientIdRow:
    case TBrokerSettingsItem::LoginRow:
    case TBrokerSettingsItem::PasswordRow:
    case TBrokerSettingsItem::ObjectNameRow:
    case TBrokerSettingsItem::TopicRow:
    case TBrokerSettingsItem::PayloadRow:
        return true;
    default:
        return false;
    }
}

bool IsNumberRow(int row)
{
    return row == TBrokerSettingsItem::PortRow || row == TBrokerSettingsItem::PublishPeriodRow
        || row == TBrokerSettingsItem::KeepAliveRow || row == TBrokerSettingsItem::ZoneRow;
}

} // namespace

// gatewayMode also tells the type behind publication: a TMqttTopic for a gateway, a
// TMqttPublishSettings otherwise. The caller must pass a matching record, since the void pointer
// hides a mismatch from the compiler; publish stays null for a gateway.
TBrokerSettingsItem::TBrokerSettingsItem(bool gatewayMode, bool cloudMode, TBrokerSettings* broker, void* publication,
                                         QTreeWidget* tree)
    : TSettingsItemsGroup(NewTopLevelTitleRow(tree, cloudMode ? tr("Настройки подключения к Dudaruzozid")
                                                              : tr("Настройки подключения Mqtt")),
                          tree),
      gatewayMode(gatewayMode), cloudMode(cloudMode), broker(broker),
      // A logger's publication record begins with its topic, so the topic
      // is at the same address in both modes.
      topic(static_cast<TMqttTopic*>(publication)),
      publish(gatewayMode ? nullptr : static_cast<TMqttPublishSettings*>(publication))
{
    // Position 0 stands for a cleared flag bit and position 1 for a set one, so the order within
    // each pair matters.
    qosItems << tr("QoS=0") << tr("QoS=1");
    errorScenarioItems << tr("Сообщение вместо макроса") << tr("Не публиковать");
    yesNoItems << tr("Нет") << tr("Да");

    // Listed in row-number order, because labels[i] becomes the label of rows[i] and index.row()
    // is later read as the same number.
    const QString labels[RowCount] = {
        HostLabel(),
        tr("Порт для подключения Mqtt"),
        tr("ID для Mqtt-клиента"),
        cloudMode ? tr("Логин объекта") : tr("Логин для аутентификации Mqtt"),
        cloudMode ? tr("Пароль объекта") : tr("Пароль для аутентификации Mqtt"),
        tr("Период публикации, мин"),
        tr("Время удержания соединения сервером, с"),
        tr("Наименование объекта"),
        tr("Качество предоставления сервиса"),
        tr("Сценарий при ошибке запроса"),
        tr("Добавлять адрес прибора к топику"),
        tr("Тема для публикации"),
        tr("Содержимое для публикации"),
        tr("Номер зоны"),
    };
    for (int i = 0; i < RowCount; ++i)
        rows[i] = NewValueRow(node, labels[i]);

    // The rows a variant does not use stay hidden for the group's life; the
    // host row of the cloud form follows the record (UpdateView).
    for (int row : {HostRow, PortRow, ClientIdRow, KeepAliveRow, QosRow, TopicRow})
        rows[row]->setHidden(cloudMode);
    // Hiding these rows also leaves their flag bits as they came, since CreateEditor makes no
    // editor for a hidden row.
    rows[ErrorScenarioRow]->setHidden(cloudMode || !gatewayMode);
    rows[AddressInTopicRow]->setHidden(cloudMode || !gatewayMode);
    rows[PayloadRow]->setHidden(gatewayMode || cloudMode);
    rows[ObjectNameRow]->setHidden(!cloudMode);
    // Payload and zone rows show only outside gateway mode, where publish can be non-null.
    rows[ZoneRow]->setHidden(gatewayMode || !cloudMode);
}

QString TBrokerSettingsItem::HostLabel()
{
    return tr("Адрес брокера Mqtt");
}

void TBrokerSettingsItem::UpdateView()
{
    SetState(true, true, QIcon(QString()), QString());
    node->setExpanded(true);
    // The cloud form leaves the maker's broker host out of sight, but an
    // empty one would cut the instrument off the cloud service: it is shown
    // then, so that it can be filled in, until a refresh finds it named.
    if (cloudMode)
        rows[HostRow]->setHidden(broker->host[0] != '\0');
    rows[HostRow]->setText(1, Cp1251FieldToString(broker->host));
    // QTreeWidgetItem keeps one value for the display and edit roles, so SetEditorData finds this
    // number under Qt::EditRole.
    rows[PortRow]->setData(1, Qt::DisplayRole, uint(broker->port));
    rows[ClientIdRow]->setText(1, Cp1251FieldToString(broker->clientId));
    rows[LoginRow]->setText(1, Cp1251FieldToString(broker->login));
    rows[PasswordRow]->setText(1, TWifiSettingsItem::MaskedText(Cp1251FieldToString(broker->password)));
    rows[PublishPeriodRow]->setData(1, Qt::DisplayRole, uint(broker->publishPeriod));
    rows[KeepAliveRow]->setData(1, Qt::DisplayRole, uint(broker->keepAlive));
    rows[ObjectNameRow]->setText(1, Cp1251FieldToString(broker->objectName));
    // A nonzero masked value picks item 1, whichever bit it is.
    rows[QosRow]->setText(1, qosItems.at((broker->flags & BitOfRow(QosRow)) ? 1 : 0));
    rows[ErrorScenarioRow]->setText(1, errorScenarioItems.at((broker->flags & BitOfRow(ErrorScenarioRow)) ? 1 : 0));
    rows[AddressInTopicRow]->setText(1, yesNoItems.at((broker->flags & BitOfRow(AddressInTopicRow)) ? 1 : 0));
    // A topic row may be visible with no record passed in, so the pointer is tested as well.
    if (!rows[TopicRow]->isHidden() && topic)
        rows[TopicRow]->setText(1, Cp1251FieldToString(topic->topic));
    if (!rows[PayloadRow]->isHidden() && publish)
        rows[PayloadRow]->setText(1, Cp1251FieldToString(publish->payload));
    if (!rows[ZoneRow]->isHidden() && publish)
        rows[ZoneRow]->setData(1, Qt::DisplayRole, uint(publish->zone));
}

QWidget* TBrokerSettingsItem::CreateEditor(QWidget* parent, const QModelIndex& index) const
{
    const int row = index.row();
    // A hidden row is not part of this variant: nothing edits it.
    if (row < 0 || row >= RowCount || rows[row]->isHidden())
        return nullptr;
    if (IsTextRow(row)) {
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(false);
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // This default serves the login, password and object name as well as the client id; a
        // field that gets another size needs a branch of its own. topic and publish may be null
        // here, as sizeof does not evaluate its operand.
        int width = int(sizeof(broker->clientId));
        if (row == HostRow)
            width = int(sizeof(broker->host));
        else if (row == TopicRow)
            width = int(sizeof(topic->topic));
        else if (row == PayloadRow)
            width = int(sizeof(publish->payload));
        // One byte stays free for the NUL that StoreTerminatedText keeps: a field of 32 bytes
        // takes 31 characters, one byte each in CP1251.
        edit->setMaxLength(width - 1);
        if (row == PasswordRow)
            edit->setEchoMode(QLineEdit::Password);
        return edit;
    }
    if (IsNumberRow(row)) {
        auto* spin = new TSpinBox(parent);
        const TSpinRange range = RangeOfRow(row);
        // Set before SetEditorData runs, which clamps to these limits.
        spin->setRange(range.minimum, range.maximum);
        return spin;
    }
    auto* combo = new QComboBox(parent);
    // The same lists UpdateView reads, so item positions agree with the flag bits.
    combo->addItems(row == QosRow ? qosItems : row == ErrorScenarioRow ? errorScenarioItems : yesNoItems);
    return combo;
}

bool TBrokerSettingsItem::SetEditorData(QWidget* editor, const QModelIndex& index) const
{
    ResetBackground();
    const int row = index.row();
    if (row < 0 || row >= RowCount)
        return false;
    if (IsTextRow(row)) {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit)
            return false;
        // The row only holds the mask: the password editor starts from the
        // record.
        if (row == PasswordRow)
            edit->setText(Cp1251FieldToString(broker->password));
        else
            edit->setText(index.data(Qt::EditRole).toString());
        return true;
    }
    if (IsNumberRow(row)) {
        auto* spin = qobject_cast<TSpinBox*>(editor);
        if (!spin)
            return false;
        // Words beyond the int range open at the editor's maximum.
        const qlonglong value = index.data(Qt::EditRole).toLongLong();
        // The lower limit applies too: a stored period of 0 opens at 1, as port 70000 opens at
        // 65535. The record keeps the old number until SetModelData stores the editor.
        spin->setValue(value > spin->maximum() ? spin->maximum() : int(qMax<qlonglong>(value, spin->minimum())));
        return true;
    }
    // A flag bit is always one of the two items.
    return LoadChoiceEditor(editor, (broker->flags & BitOfRow(row)) ? 1 : 0, QString());
}

bool TBrokerSettingsItem::SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    ResetBackground();
    const int row = index.row();
    if (row < 0 || row >= RowCount)
        return false;
    if (IsTextRow(row)) {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit)
            return false;
        const QString text = edit->text();
        QString stored;
        // The fields are passed as arrays, so StoreTerminatedText takes each width from its type;
        // a char pointer would not compile.
        switch (row) {
        case HostRow:
            stored = StoreTerminatedText(text, broker->host);
            break;
        case ClientIdRow:
            stored = StoreTerminatedText(text, broker->clientId);
            break;
        case LoginRow:
            stored = StoreTerminatedText(text, broker->login);
            break;
        case PasswordRow:
            stored = TWifiSettingsItem::MaskedText(StoreTerminatedText(text, broker->password));
            break;
        case ObjectNameRow:
            stored = StoreTerminatedText(text, broker->objectName);
            break;
        case TopicRow:
            // With no record there is nothing to write; true still says the editor had the right
            // class.
            if (!topic)
                return true;
            stored = StoreTerminatedText(text, topic->topic);
            break;
        default: // PayloadRow: a gateway's record ends with its topic
            if (!publish)
                return true;
            stored = StoreTerminatedText(text, publish->payload);
            break;
        }
        // The row shows what the field now holds (the password masked).
        model->setData(index, stored, Qt::EditRole);
        return true;
    }
    if (IsNumberRow(row)) {
        auto* spin = qobject_cast<TSpinBox*>(editor);
        if (!spin)
            return false;
        // The ranges start at 0 or above, so the cast from int loses nothing.
        const uint32_t value = uint32_t(spin->value());
        switch (row) {
        case PortRow:
            broker->port = value;
            break;
        case PublishPeriodRow:
            broker->publishPeriod = value;
            break;
        case KeepAliveRow:
            broker->keepAlive = value;
            break;
        default: // ZoneRow: a gateway's record has no zone
            if (!publish)
                return true;
            publish->zone = value;
            break;
        }
        model->setData(index, uint(value), Qt::EditRole);
        return true;
    }
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return false;
    const int item = ChosenItem(combo);
    // A combo without a choice has nothing to store; keep the record.
    if (item < 0)
        return true;
    const uint8_t bit = BitOfRow(row);
    // The other bits stay as they are: with flags 5 and a bit of 2, item 1 gives 7 and item 0 then
    // gives 5. The casts undo the promotion to int.
    if (item % 2)
        broker->flags = uint8_t(broker->flags | bit);
    else
        broker->flags = uint8_t(broker->flags & ~bit);
    // The item's text is what UpdateView would write for the bit just stored.
    model->setData(index, combo->currentText(), Qt::EditRole);
    return true;
}
