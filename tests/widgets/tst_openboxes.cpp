// A box counts as open, for the window its parent lies in, from before it
// shows until its loop has returned: also once it has hidden while its loop
// still runs what was queued, and while a box opened inside it comes and
// goes. The word that a box has ended comes queued, after its caller has
// gone on.

#include "widgets/TOpenBoxes.h"

#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QMessageBox>

#include <functional>

namespace {

// A question over `parent`, as the views ask theirs.
class TQuestion : public QMessageBox
{
public:
    explicit TQuestion(QWidget* parent)
        : QMessageBox(QMessageBox::Question, QString(), QStringLiteral("Удалить запись?"),
                      QMessageBox::Yes | QMessageBox::No, parent)
    {
    }
};

// Runs `step` inside the loop of the next box that runs.
void InsideLoop(QObject* box, std::function<void()> step)
{
    QTimer::singleShot(0, box, std::move(step));
}

} // namespace

class TestOpenBoxes : public QObject
{
    Q_OBJECT

private slots:
    void openForTheWindowOfItsParent()
    {
        QWidget window;
        auto* page = new QWidget(&window);
        QWidget other;
        window.show();
        other.show();
        TQuestion box(page);
        bool inWindow = false;
        bool inOther = true;
        InsideLoop(&box, [&] {
            inWindow = TOpenBoxes::AnyIn(&window);
            inOther = TOpenBoxes::AnyIn(&other);
            box.done(QMessageBox::No);
        });
        QVERIFY(!TOpenBoxes::AnyIn(&window));
        QCOMPARE(TOpenBoxes::Exec(box), int(QMessageBox::No));
        QVERIFY(inWindow);
        QVERIFY(!inOther);
        QVERIFY(!TOpenBoxes::AnyIn(&window));
    }

    // Answered, the box hides at once, but its loop may still run what was
    // queued before it returns: to that, the box is still open.
    void openUntilItsLoopHasReturned()
    {
        QWidget window;
        window.show();
        TQuestion box(&window);
        bool hidden = false;
        bool openMeanwhile = false;
        InsideLoop(&box, [&] {
            box.done(QMessageBox::Yes);
            QMetaObject::invokeMethod(
                &window,
                [&] {
                    hidden = !box.isVisible();
                    openMeanwhile = TOpenBoxes::AnyIn(&window);
                },
                Qt::QueuedConnection);
            QCoreApplication::sendPostedEvents();
        });
        QCOMPARE(TOpenBoxes::Exec(box), int(QMessageBox::Yes));
        QVERIFY(hidden);
        QVERIFY(openMeanwhile);
        QVERIFY(!TOpenBoxes::AnyIn(&window));
    }

    void innerBoxEndsOuterStaysOpen()
    {
        QWidget window;
        window.show();
        TQuestion outer(&window);
        TQuestion inner(&window);
        bool openAfterInner = false;
        InsideLoop(&outer, [&] {
            InsideLoop(&inner, [&] { inner.done(QMessageBox::No); });
            TOpenBoxes::Exec(inner);
            openAfterInner = TOpenBoxes::AnyIn(&window);
            outer.done(QMessageBox::No);
        });
        TOpenBoxes::Exec(outer);
        QVERIFY(openAfterInner);
        QVERIFY(!TOpenBoxes::AnyIn(&window));
    }

    void endedComesAfterTheCallerWentOn()
    {
        QWidget window;
        window.show();
        // Word of boxes before this one, still on its way.
        QCoreApplication::sendPostedEvents();
        QSignalSpy ended(TOpenBoxes::Notifier(), &TOpenBoxes::Ended);
        TQuestion box(&window);
        InsideLoop(&box, [&] { box.done(QMessageBox::No); });
        TOpenBoxes::Exec(box);
        QCOMPARE(ended.count(), 0);
        QTRY_COMPARE(ended.count(), 1);
    }
};

QTEST_MAIN(TestOpenBoxes)
#include "tst_openboxes.moc"
