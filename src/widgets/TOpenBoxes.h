#pragma once

#include <QtCore/QObject>

class QDialog;
class QWidget;

// Every box the program asks or tells something in runs through here.
//
// A box runs an event loop of its own, and whatever was queued meanwhile
// happens inside it: a click on "Подключить", the end of a transfer, a close
// of the box's own window. The code that opened the box goes on with the
// box's parent once the box is answered, so that parent, and the window it
// lies in, must still be there then. Whoever would take a window away
// (replace it with another connection's window, free it) leaves it alone
// while a box of it is open; Ended says when to look again.
class TOpenBoxes : public QObject
{
    Q_OBJECT

public:
    // Runs `box` modally and returns what its exec() returns. The box counts
    // as open from before it shows until its loop has returned, or until an
    // exception has left it; Ended follows either way.
    static int Exec(QDialog& box);

    // Whether a box whose parent lies in `window` is open.
    static bool AnyIn(const QWidget* window);

    // The one sender of Ended.
    static TOpenBoxes* Notifier();

signals:
    // A box has been answered and its loop has returned. It comes queued:
    // the code that opened the box has gone on from it by then, to its
    // caller's event loop or into another box.
    void Ended();

private:
    using QObject::QObject;
};
