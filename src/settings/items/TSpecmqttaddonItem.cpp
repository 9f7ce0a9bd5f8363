/*
 * Edits the MQTT part of a request specification: a device name, a topic suffix and a payload
 * template, each held in a fixed-width Windows-1251 field. UpdateView decodes the fields into the
 * rows, and the editors open with the row's text. SetModelData picks the field by row number and
 * sends the text through StoreText, which writes the bytes and returns what fitted, so the row and
 * the record agree. The name lies outside the addon record and arrives as a separate pointer.
 */
#include "settings/items/TSpecmqttaddonItem.h"

#include "settings/Cp1251.h"
#include "settings/editors/MyHighlighter.h"
#include "settings/editors/TSingleLineTextEdit.h"
#include "settings/records/TSpecMqttAddon.h"
#include "settings/records/TSpecification.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItem>

// The name reaches this class as a bare char pointer, whose sizeof would be the size of a pointer,
// so the width is taken from the record type. The pointer passed in must lead to a field at least
// this wide.
const int TSpecmqttaddonItem::DeviceNameWidth = int(sizeof(TSpecification::deviceName));

namespace {

// The field of each row and its width in bytes.
struct TField
{
    // Points into the caller's record; nothing is owned or freed here.
    char* bytes;
    // Counts the byte for the ending NUL, so one character fewer fits.
    int width;
};

QTreeWidgetItem* NewNode(QTreeWidgetItem* parentItem, QTreeWidget* tree, const QString& title)
{
    const QStringList texts{title, QString()};
    if (parentItem)
        return new QTreeWidgetItem(parentItem, texts);
    return new QTreeWidgetItem(tree, texts);
}

// Stores a text so that a NUL always ends it inside the field, whatever
// length the editor let through. Returns the text as the field holds it.
QString StoreText(const QString& text, const TField& field)
{
    // The last byte is set to NUL and then kept out of the range given to the converter. In a
    // field of 8 bytes the text may use bytes 0 to 6, and byte 7 stays NUL.
    field.bytes[field.width - 1] = '\0';
    return StoreCp1251Field(text, field.bytes, field.width - 1);
}

} // namespace

TSpecmqttaddonItem::TSpecmqttaddonItem(char* deviceName, TSpecMqttAddon* addon, QTreeWidgetItem* parentItem,
                                       QTreeWidget* tree)
    : TSettingsItemsGroup(NewNode(parentItem, tree, tr("Настройки MQTT")), tree), parentItem(parentItem),
      deviceName(deviceName), addon(addon)
{
    const QString labels[RowCount] = {
        tr("Наименование прибора"),
        tr("Дополнение темы MQTT публикации"),
        tr("Содержимое для MQTT публикации"),
    };
    // Created in the order of the Row enum, which the switches below compare with index.row().
    for (int i = 0; i < RowCount; ++i)
        rows[i] = new QTreeWidgetItem(node, QStringList{labels[i], QString()});
}

void TSpecmqttaddonItem::UpdateView()
{
    SetState(true, true, QIcon(QString()), QString());
    node->setExpanded(true);
    // The width is passed by hand because deviceName is a pointer; the other two fields are arrays
    // that carry their own size.
    rows[DeviceNameRow]->setText(1, Cp1251ToString(deviceName, DeviceNameWidth));
    rows[TopicSuffixRow]->setText(1, Cp1251FieldToString(addon->topicSuffix));
    rows[PayloadRow]->setText(1, Cp1251FieldToString(addon->payload));
}

QWidget* TSpecmqttaddonItem::CreateEditor(QWidget* parent, const QModelIndex& index) const
{
    switch (index.row()) {
    case DeviceNameRow:
    case TopicSuffixRow: {
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(false);
        const int width = index.row() == DeviceNameRow ? DeviceNameWidth : int(sizeof(addon->topicSuffix));
        // One below the field's width, so typing stops where StoreText would cut the text.
        edit->setMaxLength(width - 1);
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return edit;
    }
    case PayloadRow: {
        auto* edit = new TSingleLineTextEdit(parent);
        edit->setMaxLen(int(sizeof(addon->payload)) - 1);
        edit->setToolTip(tr("Макросы ответов на запросы:\r\n%y - все значения...\r\n"));
        // The result is not kept: a syntax highlighter built on a document becomes its child and
        // is deleted along with it.
        new MyHighlighter(edit->document());
        return edit;
    }
    default:
        return nullptr;
    }
}

bool TSpecmqttaddonItem::SetEditorData(QWidget* editor, const QModelIndex& index) const
{
    ResetBackground();
    const QString text = index.data(Qt::EditRole).toString();
    switch (index.row()) {
    case DeviceNameRow:
    case TopicSuffixRow: {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit)
            return false;
        edit->setText(text);
        return true;
    }
    case PayloadRow: {
        auto* edit = qobject_cast<TSingleLineTextEdit*>(editor);
        if (!edit)
            return false;
        // Plain: a template is never read as markup.
        edit->setPlainText(text);
        return true;
    }
    default:
        return false;
    }
}

bool TSpecmqttaddonItem::SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    ResetBackground();
    QString text;
    // Empty until a case fills it. Every path that reaches StoreText has set it, and the others
    // return first, so the null pointer is never written through.
    TField field{nullptr, 0};
    switch (index.row()) {
    case DeviceNameRow:
    case TopicSuffixRow: {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit)
            return false;
        text = edit->text();
        // The widths include the NUL byte; StoreText takes it off itself, so it must not be
        // subtracted here too.
        if (index.row() == DeviceNameRow)
            field = {deviceName, DeviceNameWidth};
        else
            field = {addon->topicSuffix, int(sizeof(addon->topicSuffix))};
        break;
    }
    case PayloadRow: {
        auto* edit = qobject_cast<TSingleLineTextEdit*>(editor);
        if (!edit)
            return false;
        text = edit->toPlainText();
        field = {addon->payload, int(sizeof(addon->payload))};
        break;
    }
    default:
        return false;
    }
    // The row shows what the field now holds: a character without a
    // Windows-1251 byte ends the stored text, and the row must not promise
    // more than will be written.
    model->setData(index, StoreText(text, field), Qt::EditRole);
    return true;
}
