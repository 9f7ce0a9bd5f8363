/*
 * Lets the user view and edit two fixed-size text fields of a Wi-Fi record through a settings
 * tree. UpdateView copies the record into the rows; an edit goes through CreateEditor,
 * SetEditorData and SetModelData, and the last writes straight into the record as well as the row.
 * The record is held by pointer, not copied, so it must outlive the item.
 */
#include "settings/items/TWifiSettingsItem.h"

#include "settings/items/GroupRows.h"
#include "settings/items/StoreTerminatedText.h"
#include "settings/Cp1251.h"
#include "settings/records/TWifiSettings.h"

#include <QIcon>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {

// One character less than the field, so the terminating NUL always fits.
constexpr int MaxTextLength = int(sizeof(TWifiSettings::ssid)) - 1;
static_assert(sizeof(TWifiSettings::ssid) == sizeof(TWifiSettings::password), "both texts share one editor limit");

} // namespace

TWifiSettingsItem::TWifiSettingsItem(TWifiSettings* record, QTreeWidget* tree)
    : TSettingsItemsGroup(NewTopLevelTitleRow(tree, tr("Настройки подключения к Wi-Fi")), tree), record(record)
{
    // The order follows the Row enum, since one index picks both the label and the row.
    const QString labels[RowCount] = {
        tr("Название сети для подключения Wi-Fi"),
        tr("Пароль сети для подключения Wi-Fi"),
    };
    for (int i = 0; i < RowCount; ++i)
        rows[i] = NewValueRow(node, labels[i]);
}

QString TWifiSettingsItem::MaskedText(const QString& password)
{
    // An empty password gives an empty text, and four characters give four mask characters.
    return QString(password.size(), QChar(0x25CF));
}

void TWifiSettingsItem::UpdateView()
{
    SetState(true, true, QIcon(QString()), QString());
    node->setExpanded(true);
    rows[SsidRow]->setText(1, Cp1251FieldToString(record->ssid));
    rows[PasswordRow]->setText(1, MaskedText(Cp1251FieldToString(record->password)));
}

QWidget* TWifiSettingsItem::CreateEditor(QWidget* parent, const QModelIndex& index) const
{
    if (index.row() != SsidRow && index.row() != PasswordRow)
        return nullptr;
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(false);
    // The limit counts characters, and Windows-1251 takes one byte for each, so it serves as a
    // byte limit too.
    edit->setMaxLength(MaxTextLength);
    edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (index.row() == PasswordRow)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

bool TWifiSettingsItem::SetEditorData(QWidget* editor, const QModelIndex& index) const
{
    ResetBackground();
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit)
        return false;
    switch (index.row()) {
    case SsidRow:
        edit->setText(index.data(Qt::EditRole).toString());
        return true;
    case PasswordRow:
        // The row only holds the mask: the editor starts from the record.
        edit->setText(Cp1251FieldToString(record->password));
        return true;
    default:
        return false;
    }
}

// Although const, this changes the record, because constness covers the pointer and not what it
// points to.
bool TWifiSettingsItem::SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    ResetBackground();
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit)
        return false;
    const QString text = edit->text();
    switch (index.row()) {
    case SsidRow:
        // The row shows the name as the instrument will get it: a character
        // without a Windows-1251 byte ends the stored text.
        model->setData(index, StoreTerminatedText(text, record->ssid), Qt::EditRole);
        return true;
    case PasswordRow:
        // The model gets only the mask, while the typed text goes to the record, from which
        // SetEditorData and UpdateView read it back.
        model->setData(index, MaskedText(text), Qt::EditRole);
        StoreTerminatedText(text, record->password);
        return true;
    default:
        return false;
    }
}
