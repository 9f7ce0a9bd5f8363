#include "settings/editors/TextCursorAtEnd.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

void PutTextCursorAtEndLater(QWidget* spinBox)
{
    QLineEdit* edit = spinBox->findChild<QLineEdit*>();
    if (edit == nullptr)
        return;
    // The line edit is the timer's context: a spin box closed before the
    // timer fires takes the pending call with it.
    QTimer::singleShot(0, edit, [edit]() {
        edit->deselect();
        edit->setCursorPosition(int(edit->text().size()));
    });
}
