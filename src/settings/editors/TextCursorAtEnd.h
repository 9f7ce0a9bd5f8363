#pragma once

class QWidget;

// Spin boxes used as in-place editors select their whole text when they
// appear or step, so the next key press would wipe the value. This leaves
// the text of the widget's line edit unselected with the cursor at the end,
// once the toolkit has finished its own handling of the event.
void PutTextCursorAtEndLater(QWidget* spinBox);
