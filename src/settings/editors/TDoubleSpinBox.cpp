/*
 * Hands show events and steps to QDoubleSpinBox, then queues moving the text cursor behind the
 * number.
 */
#include "settings/editors/TDoubleSpinBox.h"

#include "settings/editors/TextCursorAtEnd.h"

void TDoubleSpinBox::showEvent(QShowEvent* event)
{
    QDoubleSpinBox::showEvent(event);
    PutTextCursorAtEndLater(this);
}

void TDoubleSpinBox::stepBy(int steps)
{
    QDoubleSpinBox::stepBy(steps);
    PutTextCursorAtEndLater(this);
}
