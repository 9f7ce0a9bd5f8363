#include "settings/editors/LoadedValue.h"

#include "settings/editors/QtLongLongSpinBox.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaProperty>
#include <QObject>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace {

// A combo box is read by its item, not its text: two items may read alike
// (two specifications of one name).
QVariant ValueOf(const QWidget* editor)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(editor))
        return combo->currentIndex();
    if (const auto* spin = qobject_cast<const QtLongLongSpinBox*>(editor))
        return spin->value();
    if (const auto* text = qobject_cast<const QTextEdit*>(editor))
        return text->toPlainText();
    const QMetaProperty user = editor->metaObject()->userProperty();
    return user.isValid() ? user.read(editor) : QVariant();
}

// Lives as the editor's child, so it goes with the editor.
class TLoadedValueWatch : public QObject
{
public:
    // Only what the user types counts as touching: a spin box re-reads its
    // text on Enter and announces its value again even when nothing changed.
    explicit TLoadedValueWatch(QWidget* editor)
        : QObject(editor)
    {
        const auto touch = [this] { touched = true; };
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            connect(line, &QLineEdit::textEdited, this, touch);
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor)) {
            if (auto* line = spin->findChild<QLineEdit*>())
                connect(line, &QLineEdit::textEdited, this, touch);
        } else if (auto* text = qobject_cast<QTextEdit*>(editor)) {
            // A highlighter's pass reports a change too; only a new text is one.
            connect(text, &QTextEdit::textChanged, this, [this, text] {
                if (text->toPlainText() != loaded.toString())
                    touched = true;
            });
        }
    }

    static TLoadedValueWatch* Of(const QWidget* editor)
    {
        for (QObject* child : editor->children()) {
            if (auto* watch = dynamic_cast<TLoadedValueWatch*>(child))
                return watch;
        }
        return nullptr;
    }

    QVariant loaded;
    bool faithful = true;
    bool touched = false;
};

} // namespace

void RememberLoadedValue(QWidget* editor, const QVariant& stored)
{
    if (!editor)
        return;
    TLoadedValueWatch* watch = TLoadedValueWatch::Of(editor);
    if (!watch)
        watch = new TLoadedValueWatch(editor);
    watch->loaded = ValueOf(editor);
    // A combo box opens on the item of the stored code, or on an item that
    // says the code is unknown: either way it shows the cell as it is.
    watch->faithful = qobject_cast<QComboBox*>(editor) || watch->loaded.toString() == stored.toString();
    watch->touched = false;
}

bool EditorValueChanged(const QWidget* editor)
{
    const TLoadedValueWatch* watch = editor ? TLoadedValueWatch::Of(editor) : nullptr;
    if (!watch)
        return true;
    return ValueOf(editor) != watch->loaded || (!watch->faithful && watch->touched);
}
