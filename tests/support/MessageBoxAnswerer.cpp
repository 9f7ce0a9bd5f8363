#include "MessageBoxAnswerer.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

TMessageBoxAnswerer::TMessageBoxAnswerer(QMessageBox::StandardButton fallback, QObject* parent)
    : QObject(parent), timer(new QTimer(this)), fallback(fallback)
{
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, &TMessageBoxAnswerer::Poll);
    timer->start();
}

TMessageBoxAnswerer::~TMessageBoxAnswerer() = default;

void TMessageBoxAnswerer::Answer(QMessageBox::StandardButton button)
{
    plan.append(QVariant(static_cast<int>(button)));
}

void TMessageBoxAnswerer::AnswerByText(const QString& buttonText)
{
    plan.append(QVariant(buttonText));
}

void TMessageBoxAnswerer::WhileOpen(const QString& text, std::function<void()> run)
{
    actionText = text;
    action = std::move(run);
}

void TMessageBoxAnswerer::HoldOpen(const QString& text, std::function<void()> onOpen, std::function<bool()> until)
{
    holdText = text;
    onHold = std::move(onOpen);
    release = std::move(until);
}

bool TMessageBoxAnswerer::WaitForBoxes(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (seen.size() < count && !deadline.hasExpired())
        QTest::qWait(10);
    return seen.size() >= count;
}

int TMessageBoxAnswerer::CountText(const QString& text) const
{
    int count = 0;
    for (const TSeenBox& box : seen)
        count += box.text == text ? 1 : 0;
    return count;
}

const TMessageBoxAnswerer::TSeenBox* TMessageBoxAnswerer::LastWithText(const QString& text) const
{
    for (int i = seen.size() - 1; i >= 0; --i)
        if (seen.at(i).text == text)
            return &seen.at(i);
    return nullptr;
}

QStringList TMessageBoxAnswerer::Texts() const
{
    QStringList texts;
    for (const TSeenBox& box : seen)
        texts << box.text;
    return texts;
}

void TMessageBoxAnswerer::Poll()
{
    // A box shown with exec() runs its own event loop, in which this timer
    // keeps firing.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && !box->property("cfgAnswered").toBool() && !Holds(box)) {
            AnswerBox(box);
            return;   // one per tick: the click may close and delete others
        }
    }
}

bool TMessageBoxAnswerer::Holds(QMessageBox* box)
{
    if (!held) {
        if (holdText.isEmpty() || box->text() != holdText)
            return false;
        // One box only: another saying the same is answered as it comes.
        held = box;
        holdText.clear();
        // Its answer is the one planned next when it comes up; boxes that
        // come up while it is held take those planned after it.
        heldChoice = plan.isEmpty() ? QVariant() : plan.takeFirst();
        if (onHold)
            onHold();
    }
    if (box != held)
        return false;
    if (release && !release())
        return true;
    if (heldChoice.isValid())
        plan.prepend(heldChoice);
    heldChoice = QVariant();
    held = nullptr;
    onHold = nullptr;
    release = nullptr;
    return false;
}

void TMessageBoxAnswerer::AnswerBox(QMessageBox* box)
{
    box->setProperty("cfgAnswered", true);
    TSeenBox record;
    record.icon = box->icon();
    record.title = box->windowTitle();
    record.text = box->text();
    record.informativeText = box->informativeText();
    record.buttons = box->standardButtons();
    record.defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
    record.parent = box->parentWidget();

    QAbstractButton* button = nullptr;
    const QVariant choice = plan.isEmpty() ? QVariant(static_cast<int>(fallback)) : plan.takeFirst();
    if (choice.userType() == QMetaType::QString) {
        // Mnemonic markers ("&No") do not count.
        const QString wanted = QString(choice.toString()).remove(QLatin1Char('&'));
        for (QAbstractButton* candidate : box->buttons())
            if (QString(candidate->text()).remove(QLatin1Char('&')) == wanted)
                button = candidate;
    } else {
        button = box->button(static_cast<QMessageBox::StandardButton>(choice.toInt()));
    }
    // An answer the box does not offer takes the way out the box itself
    // would on Escape, never a Yes nobody planned.
    if (!button)
        button = box->escapeButton();
    for (QAbstractButton* candidate : box->buttons()) {
        const QMessageBox::ButtonRole role = box->buttonRole(candidate);
        if (!button && (role == QMessageBox::RejectRole || role == QMessageBox::NoRole))
            button = candidate;
    }
    if (!button && !box->buttons().isEmpty())
        button = box->buttons().constFirst();
    if (button) {
        record.clickedText = button->text();
        record.clicked = box->standardButton(button);
    }
    seen.append(record);

    QPointer<QMessageBox> open(box);
    if (action && record.text == actionText) {
        const std::function<void()> run = std::move(action);
        action = nullptr;
        // The timer that called in here does not fire again until it
        // returns; another one answers what the action brings up.
        QTimer nested;
        nested.setInterval(20);
        connect(&nested, &QTimer::timeout, this, &TMessageBoxAnswerer::Poll);
        nested.start();
        run();
    }
    if (!open)
        return;
    if (button)
        button->click();
    else
        box->close();
}
