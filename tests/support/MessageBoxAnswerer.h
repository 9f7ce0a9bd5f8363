#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtWidgets/QMessageBox>

#include <functional>

class QTimer;

// Answers message boxes (modal or not) shown while it lives, from a timer in
// the GUI thread, and records what each box said. Planned answers are used
// in order, one per box; once they run out, `fallback` is clicked. A box
// without the answer chosen is left its own way out (No, Cancel), never the
// first button, which may be a Yes nobody planned.
class TMessageBoxAnswerer : public QObject
{
    Q_OBJECT

public:
    struct TSeenBox
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QString informativeText;
        QString clickedText;   // text of the button clicked, empty when none matched
        QMessageBox::StandardButton clicked = QMessageBox::NoButton;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        // The box's parent widget, for comparison only: it may be gone.
        const QWidget* parent = nullptr;
    };

    explicit TMessageBoxAnswerer(QMessageBox::StandardButton fallback = QMessageBox::Ok,
                                 QObject* parent = nullptr);
    ~TMessageBoxAnswerer() override;

    void Answer(QMessageBox::StandardButton button);
    // Matches the button's text with mnemonic '&' markers ignored.
    void AnswerByText(const QString& buttonText);
    // Runs `action` once, the next time a box saying `text` comes up, while
    // that box is still open; it is answered when the action returns. Boxes
    // the action brings up are answered meanwhile, in turn with the plan.
    void WhileOpen(const QString& text, std::function<void()> action);
    // Leaves the next box saying `text` open, its own event loop running as
    // it would while the engineer reads it, until `release` holds (asked at
    // every tick). `onOpen` runs once, at the first tick that sees the box;
    // it must not spin the event loop. The box takes the answer planned
    // next when it came up (or the fallback); boxes that come up meanwhile
    // are answered as usual, with the answers planned after it.
    void HoldOpen(const QString& text, std::function<void()> onOpen, std::function<bool()> release);

    QList<TSeenBox> Seen() const { return seen; }
    int Count() const { return seen.size(); }
    // How many boxes said `text`, and the last of them (null when none).
    int CountText(const QString& text) const;
    const TSeenBox* LastWithText(const QString& text) const;
    // What every box said, in order.
    QStringList Texts() const;
    // Spins the event loop until `count` boxes have been answered.
    bool WaitForBoxes(int count, int timeoutMs = 5000);

private:
    void Poll();
    void AnswerBox(QMessageBox* box);
    // Whether `box` is the one held open and is not to be answered yet.
    bool Holds(QMessageBox* box);

    QTimer* timer;
    QMessageBox::StandardButton fallback;
    QList<QVariant> plan;   // StandardButton (int) or button text (QString)
    QList<TSeenBox> seen;
    QString actionText;
    std::function<void()> action;
    QString holdText;
    QPointer<QMessageBox> held;
    QVariant heldChoice;
    std::function<void()> onHold;
    std::function<bool()> release;
};
