/*
 * Shows the server name, UTC offset and synchronisation period of one record as three rows and
 * lets the user edit them in place. UpdateView fills the rows from the record; an edit starts from
 * the row's text, goes into the record, and the row is then rewritten from what was stored. The
 * editor methods choose their case by row number and must agree on the editor type for each row.
 * On a mismatch they return false and leave record and row unchanged.
 */
#include "settings/items/TNtpSettingsItem.h"

#include "settings/Cp1251.h"
#include "settings/editors/TSpinBox.h"
#include "settings/editors/TTimeOffsetSpinbox.h"
#include "settings/items/GroupRows.h"
#include "settings/items/StoreTerminatedText.h"
#include "settings/records/TNtpSettings.h"

#include <QIcon>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <climits>
#include <cstdlib>

namespace {

// The field is read as Cp1251, one byte per character, so this character limit for the editor is
// also a byte limit, with one byte kept for the terminator.
constexpr int MaxServerLength = int(sizeof(TNtpSettings::server)) - 1;

// The time-zone editor is loaded from the row's text through its own parser,
// so the row and the editor never disagree on how an offset is written.
class TOffsetParser : public TTimeOffsetSpinbox
{
public:
    // Naming the member through the derived class satisfies C++ protected access, while the call
    // runs on the spin box passed in. No TOffsetParser object is needed.
    static int Parse(const TTimeOffsetSpinbox* spin, const QString& text)
    {
        return (spin->*(&TOffsetParser::valueFromText))(text);
    }
};

} // namespace

TNtpSettingsItem::TNtpSettingsItem(TNtpSettings* record, QTreeWidget* tree)
    : TSettingsItemsGroup(NewTopLevelTitleRow(tree, tr("Настройки синхронизации времени")), tree), record(record)
{
    // The order must follow enum Row, because rows are later addressed by those constants.
    const QString labels[RowCount] = {
        tr("Имя сервера времени"),
        tr("Временная зона от UTC"),
        tr("Период синхронизации, мин"),
    };
    for (int i = 0; i < RowCount; ++i)
        rows[i] = NewValueRow(node, labels[i]);
}

int TNtpSettingsItem::OffsetOf(int32_t utcHours, int32_t utcMinutes)
{
    // The words come from the instrument as they are: 64-bit arithmetic
    // keeps any pair of them from overflowing.
    const int64_t hours = int64_t(utcHours) * 60;
    // Minutes carry no sign of their own and take that of the hours: -3 and 30 give -180 - 30 =
    // -210, while 5 and 45 give 345.
    const int64_t offset = utcHours >= 0 ? hours + utcMinutes : hours - utcMinutes;
    if (offset > INT_MAX)
        return INT_MAX;
    if (offset < INT_MIN)
        return INT_MIN;
    return int(offset);
}

void TNtpSettingsItem::UpdateView()
{
    SetState(true, true, QIcon(QString()), QString());
    node->setExpanded(true);
    rows[ServerRow]->setText(1, Cp1251FieldToString(record->server));
    rows[TimeZoneRow]->setText(1, TTimeOffsetSpinbox::OffsetToText(OffsetOf(record->utcHours, record->utcMinutes)));
    rows[SyncPeriodRow]->setText(1, tr("%1").arg(record->syncPeriod));
}

QWidget* TNtpSettingsItem::CreateEditor(QWidget* parent, const QModelIndex& index) const
{
    switch (index.row()) {
    case ServerRow: {
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(false);
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        edit->setMaxLength(MaxServerLength);
        return edit;
    }
    case TimeZoneRow:
        return new TTimeOffsetSpinbox(parent);
    case SyncPeriodRow: {
        auto* spin = new TSpinBox(parent);
        // Minutes, from five minutes to one day. A stored period outside the range is clamped when
        // the editor loads it, so 0 opens as 5.
        spin->setRange(5, 1440);
        return spin;
    }
    default:
        return nullptr;
    }
}

bool TNtpSettingsItem::SetEditorData(QWidget* editor, const QModelIndex& index) const
{
    ResetBackground();
    switch (index.row()) {
    case ServerRow: {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit)
            return false;
        edit->setText(index.data(Qt::EditRole).toString());
        return true;
    }
    case TimeZoneRow: {
        auto* spin = qobject_cast<TTimeOffsetSpinbox*>(editor);
        if (!spin)
            return false;
        spin->setValue(TOffsetParser::Parse(spin, index.data(Qt::EditRole).toString()));
        return true;
    }
    case SyncPeriodRow: {
        // Checked before the time-zone editor's base class could match.
        auto* spin = qobject_cast<TSpinBox*>(editor);
        if (!spin || qobject_cast<TTimeOffsetSpinbox*>(editor))
            return false;
        spin->setValue(index.data(Qt::EditRole).toString().toInt());
        return true;
    }
    default:
        return false;
    }
}

bool TNtpSettingsItem::SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    ResetBackground();
    switch (index.row()) {
    case ServerRow: {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit)
            return false;
        // The row shows what the field now holds.
        model->setData(index, StoreTerminatedText(edit->text(), record->server), Qt::EditRole);
        return true;
    }
    case TimeZoneRow: {
        auto* spin = qobject_cast<TTimeOffsetSpinbox*>(editor);
        if (!spin)
            return false;
        const int value = spin->value();
        // Division truncates toward zero and the remainder is taken from the absolute value, which
        // is the form OffsetOf expects: -210 is stored as hours -3 and minutes 30, and OffsetOf
        // turns that back into -210.
        record->utcHours = int32_t(value / 60);
        record->utcMinutes = int32_t(std::abs(value) % 60);
        // Offsets between -1 h and 0 lose their sign in the record; the row
        // shows the offset the record now holds.
        model->setData(index, TTimeOffsetSpinbox::OffsetToText(OffsetOf(record->utcHours, record->utcMinutes)),
                       Qt::EditRole);
        return true;
    }
    case SyncPeriodRow: {
        auto* spin = qobject_cast<TSpinBox*>(editor);
        if (!spin || qobject_cast<TTimeOffsetSpinbox*>(editor))
            return false;
        record->syncPeriod = int32_t(spin->value());
        model->setData(index, tr("%1").arg(record->syncPeriod), Qt::EditRole);
        return true;
    }
    default:
        return false;
    }
}
