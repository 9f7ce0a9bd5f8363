/*
 * Edits an offset in 30-minute steps as signed hours and minutes. textFromValue and valueFromText
 * convert between number and text, while validate and stepBy both keep -30 out: one while the user
 * types, the other when a step lands on it.
 */
#include "settings/editors/TTimeOffsetSpinbox.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

// The one offset the stored form cannot keep apart from its positive twin.
constexpr int kUnstorableOffset = -30;

} // namespace

TTimeOffsetSpinbox::TTimeOffsetSpinbox(QWidget* parent)
    : TSpinBox(parent)
{
    // Setting the range already validates the shown text.
    validator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^UTC[+-]([0-9]|0[0-9]|1[0-4]):([03][0])$")), this);
    // 870 minutes is 14:30, the largest offset the expression admits.
    setRange(-870, 870);
    setSingleStep(30);
    setFixedWidth(150);
}

QString TTimeOffsetSpinbox::OffsetToText(int minutes)
{
    // Widened before negating, as the negative of the lowest int does not fit an int. The sign is
    // written apart: -90 gives 90, shown as "UTC-01:30".
    const qint64 magnitude = minutes < 0 ? -qint64(minutes) : qint64(minutes);
    return QStringLiteral("UTC%1%2:%3")
        .arg(minutes >= 0 ? QStringLiteral("+") : QStringLiteral("-"),
             QStringLiteral("%1").arg(magnitude / 60, 2, 10, QLatin1Char('0')),
             QStringLiteral("%1").arg(magnitude % 60, 2, 10, QLatin1Char('0')));
}

QString TTimeOffsetSpinbox::textFromValue(int value) const
{
    return OffsetToText(value);
}

int TTimeOffsetSpinbox::valueFromText(const QString& text) const
{
    static const QRegularExpression expression(QStringLiteral("^UTC([+-])(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    int hours = match.captured(2).toInt(&ok, 10);
    if (!ok)
        hours = 0;
    int minutes = match.captured(3).toInt(&ok, 10);
    if (!ok)
        minutes = 0;
    // "UTC-03:30" gives 3 * 60 + 30 = 210, then -210.
    const int value = hours * 60 + minutes;
    return match.captured(1) == QLatin1String("-") ? -value : value;
}

QValidator::State TTimeOffsetSpinbox::validate(QString& text, int& pos) const
{
    if (validator == nullptr)
        return QValidator::Intermediate;
    QValidator::State state = validator->validate(text, pos);
    // Invalid would make the line edit refuse the key press; Intermediate lets the text stand
    // during typing without being taken as a value.
    if (state == QValidator::Acceptable && valueFromText(text) == kUnstorableOffset)
        state = QValidator::Intermediate;
    return state;
}

void TTimeOffsetSpinbox::stepBy(int steps)
{
    TSpinBox::stepBy(steps);
    // One more step in the same direction leaves the gap: from 0 down to -60, from -60 up to 0.
    if (value() == kUnstorableOffset && steps != 0)
        TSpinBox::stepBy(steps > 0 ? 1 : -1);
}

void TTimeOffsetSpinbox::keyPressEvent(QKeyEvent* event)
{
    // The text is edited as a whole; the arrows move between the editors.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        QKeyEvent replacement(QEvent::KeyPress,
                              event->key() == Qt::Key_Left ? Qt::Key_Backtab : Qt::Key_Tab,
                              Qt::NoModifier, QString(), false, 1);
        TSpinBox::keyPressEvent(&replacement);
        // The base class saw only the replacement, so its verdict is copied back to decide whether
        // the original event goes on to the parent.
        event->setAccepted(replacement.isAccepted());
        return;
    }
    TSpinBox::keyPressEvent(event);
}
