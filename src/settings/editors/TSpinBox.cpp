/*
 * Handles show events and steps as QSpinBox does, then queues moving the text cursor to the end.
 */
#include "settings/editors/TSpinBox.h"

#include "settings/editors/TextCursorAtEnd.h"

void TSpinBox::showEvent(QShowEvent* event)
{
    QSpinBox::showEvent(event);
    PutTextCursorAtEndLater(this);
}

void TSpinBox::stepBy(int steps)
{
    QSpinBox::stepBy(steps);
    PutTextCursorAtEndLater(this);
}
