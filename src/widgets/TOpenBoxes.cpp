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

} // namespace

int TOpenBoxes::Exec(QDialog& box)
{
    OpenBoxes().append(TOpenBox{&box, box.parentWidget()});
    const int result = box.exec();
    // Once the box has hidden, its loop may still run what is queued before
    // it returns: the box is open until here.
    QList<TOpenBox>& open = OpenBoxes();
    for (int i = open.size() - 1; i >= 0; --i) {
        if (open.at(i).box == &box) {
            open.removeAt(i);
            break;
        }
    }
    QMetaObject::invokeMethod(Notifier(), &TOpenBoxes::Ended, Qt::QueuedConnection);
    return result;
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
