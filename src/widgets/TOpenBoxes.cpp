#include "widgets/TOpenBoxes.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

namespace {

struct TOpenBox
{
    const QDialog* box; // compared only
    QPointer<QWidget> parent;
};

// Boxes open one inside another's loop, the innermost last.
QList<TOpenBox>& OpenBoxes()
{
    static QList<TOpenBox> open;
    return open;
}

// The entry of one box from before it shows until Exec is left, by its
// return or by a throw: a window left counted busy would never be freed.
class TOpenEntry
{
public:
    explicit TOpenEntry(QDialog& box) : box(&box) { OpenBoxes().append(TOpenBox{&box, box.parentWidget()}); }
    ~TOpenEntry()
    {
        // Its own entry, not the outermost: a box opened inside another
        // box's loop, over another window, ends while that one stays open.
        QList<TOpenBox>& open = OpenBoxes();
        for (int i = open.size() - 1; i >= 0; --i) {
            if (open.at(i).box == box) {
                open.removeAt(i);
                break;
            }
        }
        QMetaObject::invokeMethod(TOpenBoxes::Notifier(), &TOpenBoxes::Ended, Qt::QueuedConnection);
    }
    Q_DISABLE_COPY_MOVE(TOpenEntry)

private:
    const QDialog* box;
};

} // namespace

int TOpenBoxes::Exec(QDialog& box)
{
    // Once the box has hidden, its loop may still run what is queued before
    // it returns: the box is open until then.
    const TOpenEntry entry(box);
    return box.exec();
}

bool TOpenBoxes::AnyIn(const QWidget* window)
{
    for (const TOpenBox& open : OpenBoxes())
        if (open.parent && open.parent->window() == window)
            return true;
    return false;
}

TOpenBoxes* TOpenBoxes::Notifier()
{
    static QPointer<TOpenBoxes> notifier;
    if (!notifier)
        notifier = new TOpenBoxes(QCoreApplication::instance());
    return notifier;
}
