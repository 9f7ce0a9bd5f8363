// A box counts as open, for the window its parent lies in, from before it
// shows until its loop has returned: also once it has hidden while its loop
// still runs what was queued, and while a box opened inside it comes and
// goes, and never after Exec has been left, also by an exception. The word
// that a box has ended comes queued, after its caller has gone on.

#include "widgets/TOpenBoxes.h"

#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QMessageBox>

#include <functional>
#include <stdexcept>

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

// A box whose exec() throws while it is open, before any answer.
class TThrowingBox : public QMessageBox
{
public:
    explicit TThrowingBox(QWidget* parent) : QMessageBox(QMessageBox::Warning, QString(), QString(), Ok, parent) {}
    int exec() override
    {
        openWhenThrown = TOpenBoxes::AnyIn(parentWidget()->window());
        throw std::runtime_error("thrown from a box");
    }
    bool openWhenThrown = false;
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

    // A box opened inside another box's loop ends first. Over the same
    // window, or over another one: each window is busy exactly as long as a
    // box of its own is open, so the outer box's window stays busy until
    // the outer box ends, the inner box's window is free once the inner box
    // has.
    void innerBoxEndsOuterStaysOpen_data()
    {
        QTest::addColumn<bool>("otherWindow");
        QTest::newRow("same window") << false;
        QTest::newRow("another window") << true;
    }
    void innerBoxEndsOuterStaysOpen()
    {
        QFETCH(bool, otherWindow);
        QWidget window;
        QWidget other;
        window.show();
        other.show();
        QWidget* innerWindow = otherWindow ? &other : &window;
        TQuestion outer(&window);
        TQuestion inner(innerWindow);
        bool innerOpenInside = false;
        bool openAfterInner = false;
        bool innerWindowBusyAfterInner = true;
        InsideLoop(&outer, [&] {
            InsideLoop(&inner, [&] {
                innerOpenInside = TOpenBoxes::AnyIn(innerWindow);
                inner.done(QMessageBox::No);
            });
            TOpenBoxes::Exec(inner);
            openAfterInner = TOpenBoxes::AnyIn(&window);
            innerWindowBusyAfterInner = TOpenBoxes::AnyIn(innerWindow);
            outer.done(QMessageBox::No);
        });
        TOpenBoxes::Exec(outer);
        QVERIFY(innerOpenInside);
        QVERIFY(openAfterInner);
        QCOMPARE(innerWindowBusyAfterInner, !otherWindow);
        QVERIFY(!TOpenBoxes::AnyIn(&window));
        QVERIFY(!TOpenBoxes::AnyIn(&other));
    }

    // A box whose exec() throws, as one may out of whatever its loop runs:
    // its window is free again and the word that it ended comes, once, as
    // after an answer; a box still open around it stays counted.
    void throwLeavesNoEntry()
    {
        QWidget window;
        QWidget other;
        window.show();
        other.show();
        // Word of boxes before this one, still on its way.
        QCoreApplication::sendPostedEvents();
        QSignalSpy ended(TOpenBoxes::Notifier(), &TOpenBoxes::Ended);
        TQuestion outer(&window);
        TThrowingBox throwing(&other);
        bool thrown = false;
        bool outerOpenAfterThrow = false;
        InsideLoop(&outer, [&] {
            try {
                TOpenBoxes::Exec(throwing);
            } catch (const std::runtime_error&) {
                thrown = true;
            }
            outerOpenAfterThrow = TOpenBoxes::AnyIn(&window);
            outer.done(QMessageBox::No);
        });
        TOpenBoxes::Exec(outer);
        QVERIFY(throwing.openWhenThrown);
        QVERIFY(thrown);
        QVERIFY(outerOpenAfterThrow);
        QVERIFY(!TOpenBoxes::AnyIn(&other));
        QVERIFY(!TOpenBoxes::AnyIn(&window));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(ended.count(), 2);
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
