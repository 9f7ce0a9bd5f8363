#pragma once

class QVariant;
class QWidget;

// An editor opened on a cell and left without a change must store nothing:
// the cell may hold a value the editor cannot show (a number beyond its
// range, a code none of its items carries, a text longer than it takes),
// and storing what the editor shows instead would rewrite the record behind
// the engineer's back. The delegates remember what an editor showed once
// loaded and store from it only when the user has changed it since.

// Notes the editor's value just after it was loaded from `stored` (the
// cell's own value) and starts watching it for the user's changes.
void RememberLoadedValue(QWidget* editor, const QVariant& stored);

// Whether the user has changed the editor since it was loaded: its value
// now differs from the loaded one. An editor that could not show the cell's
// value (a clamped number, a cut text) also counts as changed once the user
// has typed into it, so that its own nearest value can still be chosen. An
// editor never loaded through RememberLoadedValue counts as changed.
bool EditorValueChanged(const QWidget* editor);
