/*
 * Shows and edits the network settings of Modbus TCP: a choice for automatic configuration, four
 * IPv4 addresses and a connection time. UpdateView fills the rows from the record, and the editor
 * methods carry each edit back into it. Addresses are converted between text and a packed number
 * by a pair of static functions that must agree on the byte order. While an address is typed, a
 * queued slot colours the editor; on commit an incomplete address is ignored. The automatic mode
 * greys out the address rows but leaves their stored values alone.
 */
#include "settings/items/TMbtcpipSettingsItem.h"

#include "settings/items/EditorRows.h"
#include "settings/items/GroupRows.h"
#include "settings/editors/TSpinBox.h"
#include "settings/records/TMbtcpipSettings.h"

#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QValidator>

namespace {

// "Выкл", "Вкл".
const QList<qint64> DhcpCodes{0, 1};

// Each octet is matched by range: 250-255, 200-249, then 0-199 with optional leading zeros. So
// "256" is refused and "007" is accepted. The anchors make the whole text count and not just a
// part of it.
QString AddressPattern()
{
    const QString octet = QStringLiteral("(?:25[0-5]|2[0-4]\\d|[01]?\\d\\d?)");
    return QStringLiteral("^") + octet + QStringLiteral("\\.") + octet + QStringLiteral("\\.") + octet
        + QStringLiteral("\\.") + octet + QStringLiteral("$");
}

bool IsCompleteAddress(const QString& text)
{
    // Static, so the expression is compiled once and reused.
    static const QRegularExpression complete(AddressPattern());
    return complete.match(text).hasMatch();
}

// Relies on the four address rows being neighbours in the Row enum, as do the loops in
// ApplyDhcpRule and UpdateView.
bool IsAddressRow(int row)
{
    return row >= TMbtcpipSettingsItem::IpAddressRow && row <= TMbtcpipSettingsItem::DnsServerRow;
}

} // namespace

TMbtcpipSettingsItem::TMbtcpipSettingsItem(TMbtcpipSettings* record, QTreeWidget* tree)
    : TSettingsItemsGroup(NewTopLevelTitleRow(tree, tr("Настройки подключения Modbus Tcp/Ip")), tree), record(record)
{
    offOn << tr("Выкл") << tr("Вкл");
    const QString labels[RowCount] = {
        tr("Режим автоматического получения настроек"),
        tr("Сетевой IP-адрес"),
        tr("Маска подсети"),
        tr("Адрес шлюза сети"),
        tr("Адрес DNS-сервера"),
        tr("Время удержания соединения сервером, с"),
    };
    for (int i = 0; i < RowCount; ++i)
        rows[i] = NewValueRow(node, labels[i]);
}

// The first octet is the lowest byte: 0x04030201 is shown with the octets 1, 2, 3, 4 in that
// order.
QString TMbtcpipSettingsItem::AddressToText(uint32_t address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 24) & 0xFF);
}

// Writes the result just on success, so the caller's variable is untouched when there are not four
// parts. The mask keeps a large part from spilling into its neighbour: 300 becomes 44. Callers
// that must refuse such input have to check the text first, as SetModelData does with
// IsCompleteAddress.
bool TMbtcpipSettingsItem::TextToAddress(const QString& text, uint32_t& address)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= (uint32_t(parts.at(i).toInt()) & 0xFFu) << (8 * i);
    address = value;
    return true;
}

// Points into the record, so writing through it changes the settings directly. Other rows give
// null, and the callers dereference the result untested, so they must pass address rows alone.
uint32_t* TMbtcpipSettingsItem::AddressField(int row) const
{
    switch (row) {
    case IpAddressRow:
        return &record->ipAddress;
    case NetMaskRow:
        return &record->netMask;
    case GatewayRow:
        return &record->gateway;
    case DnsServerRow:
        return &record->dnsServer;
    default:
        return nullptr;
    }
}

void TMbtcpipSettingsItem::ApplyDhcpRule(bool automatic)
{
    for (int row = IpAddressRow; row <= DnsServerRow; ++row)
        rows[row]->setDisabled(automatic);
}

void TMbtcpipSettingsItem::UpdateView()
{
    SetState(true, true, QIcon(QString()), QString());
    node->setExpanded(true);
    rows[DhcpRow]->setText(1, ChoiceText(offOn, ItemOfCode(DhcpCodes, record->dhcp), record->dhcp));
    // An odd value counts as automatic, which agrees with SetModelData, where item 1 switches it
    // on.
    ApplyDhcpRule(record->dhcp % 2u != 0);
    for (int row = IpAddressRow; row <= DnsServerRow; ++row)
        rows[row]->setText(1, AddressToText(*AddressField(row)));
    rows[KeepAliveRow]->setData(1, Qt::DisplayRole, uint(record->keepAlive));
}

QWidget* TMbtcpipSettingsItem::CreateEditor(QWidget* parent, const QModelIndex& index) const
{
    const int row = index.row();
    if (row == DhcpRow) {
        auto* combo = new QComboBox(parent);
        combo->addItems(offOn);
        return combo;
    }
    if (IsAddressRow(row)) {
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(false);
        // An unfinished address counts as intermediate for the validator, so it can still be typed
        // step by step, while input that could never become an address is blocked. The editor owns
        // the validator.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(AddressPattern()), edit));
        // Remembers the latest address editor for IpTextChanged, which gets no sender argument.
        // The member is mutable because this method is const.
        ipEditor = edit;
        auto* self = const_cast<TMbtcpipSettingsItem*>(this);
        // Also fires when SetEditorData loads the text, so a stored address is checked without any
        // typing.
        connect(edit, &QLineEdit::textChanged, self, &TMbtcpipSettingsItem::IpTextChanged, Qt::QueuedConnection);
        return edit;
    }
    if (row == KeepAliveRow) {
        auto* spin = new TSpinBox(parent);
        spin->setRange(5, 7200);
        return spin;
    }
    return nullptr;
}

void TMbtcpipSettingsItem::IpTextChanged()
{
    QLineEdit* edit = ipEditor.data();
    // The call is queued, so the editor may be gone by now; the QPointer is null then.
    if (!edit)
        return;
    // validate takes both arguments by reference and may change them, so it works on copies and
    // leaves the editor's text and cursor alone.
    QString text = edit->text();
    int position = edit->cursorPosition();
    const QValidator* validator = edit->validator();
    // Three octets are merely intermediate and turn the border red; the fourth makes the text
    // acceptable and clears the style.
    const bool complete = validator && validator->validate(text, position) == QValidator::Acceptable;
    edit->setStyleSheet(complete ? QString() : QStringLiteral("border: 2px solid red; min-height: 34px;"));
}

bool TMbtcpipSettingsItem::SetEditorData(QWidget* editor, const QModelIndex& index) const
{
    ResetBackground();
    const int row = index.row();
    if (row == DhcpRow)
        return LoadChoiceEditor(editor, ItemOfCode(DhcpCodes, record->dhcp), index.data().toString());
    if (IsAddressRow(row)) {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit)
            return false;
        edit->setText(index.data(Qt::EditRole).toString());
        return true;
    }
    if (row == KeepAliveRow) {
        if (!LoadSpinBoxEditor(editor, index))
            return false;
        if (auto* line = editor->findChild<QLineEdit*>())
            line->deselect();
        return true;
    }
    return false;
}

bool TMbtcpipSettingsItem::SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    ResetBackground();
    const int row = index.row();
    if (row == DhcpRow) {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!combo)
            return false;
        const int item = ChosenItem(combo);
        if (item < 0)
            return true; // nothing chosen: the stored code stays
        model->setData(index, combo->currentText(), Qt::EditRole);
        record->dhcp = uint32_t(DhcpCodes.at(item));
        // Updates the greying at once, without waiting for the next UpdateView. The cast is needed
        // because this method is const and ApplyDhcpRule is not.
        const_cast<TMbtcpipSettingsItem*>(this)->ApplyDhcpRule(item != 0);
        return true;
    }
    if (IsAddressRow(row)) {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit)
            return false;
        const QString text = edit->text();
        uint32_t address = 0;
        // Only a complete address reaches the record and the row; anything
        // else leaves both as they were.
        if (!IsCompleteAddress(text) || !TextToAddress(text, address))
            return true;
        // The row keeps the text as typed, so leading zeros stay visible until UpdateView writes
        // the address again from the record.
        model->setData(index, text, Qt::EditRole);
        *AddressField(row) = address;
        return true;
    }
    if (row == KeepAliveRow) {
        auto* spin = StoreSpinBoxEditor(editor, model, index);
        if (!spin)
            return false;
        record->keepAlive = uint32_t(spin->value());
        return true;
    }
    return false;
}
