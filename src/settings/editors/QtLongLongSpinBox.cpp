/*
 * Implements a spin box for signed 64-bit integers. Typed text stays unread until Enter, loss of
 * focus or a step; ReadTypedText then parses it and passes the result to setValue. Typing,
 * stepping and range changes all end in setValue, which clamps the number, rewrites the text and
 * signals a real change.
 */
#include "settings/editors/QtLongLongSpinBox.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <limits>

namespace {

using Limits = std::numeric_limits<qlonglong>;

// |v| as an unsigned number; valid for the most negative value too.
quint64 Magnitude(qlonglong v)
{
    // Negating -2^63 as a signed number would overflow; the unsigned subtraction yields 2^63.
    return v < 0 ? quint64(0) - quint64(v) : quint64(v);
}

} // namespace

QtLongLongSpinBox::QtLongLongSpinBox(QWidget* parent)
    : QAbstractSpinBox(parent)
    , m_minimum(Limits::min())
    , m_maximum(Limits::max())
{
    lineEdit()->setText(TextOf(m_value));
}

QString QtLongLongSpinBox::TextOf(qlonglong value) const
{
    return m_prefix + QString::number(value) + m_suffix;
}

void QtLongLongSpinBox::setValue(qlonglong value)
{
    const qlonglong clamped = qBound(m_minimum, value, m_maximum);
    const QString text = TextOf(clamped);
    // Rewritten even when the value stays the same, so that rejected or clamped typing does not
    // remain on show.
    lineEdit()->setText(text);
    if (clamped == m_value)
        return;
    m_value = clamped;
    emit valueChanged(m_value);
    emit valueChanged(text);
}

void QtLongLongSpinBox::setMinimum(qlonglong minimum)
{
    // A minimum above the maximum drags it along: 0..10 with a minimum of 20 becomes 20..20.
    setRange(minimum, qMax(minimum, m_maximum));
}

void QtLongLongSpinBox::setMaximum(qlonglong maximum)
{
    setRange(qMin(m_minimum, maximum), maximum);
}

void QtLongLongSpinBox::setRange(qlonglong a, qlonglong b)
{
    m_minimum = qMin(a, b);
    m_maximum = qMax(a, b);
    // Pulls the current value into the new range, signalling if it moved.
    setValue(m_value);
}

void QtLongLongSpinBox::setSingleStep(qlonglong step)
{
    m_singleStep = step;
}

void QtLongLongSpinBox::setPrefix(const QString& prefix)
{
    m_prefix = prefix;
    lineEdit()->setText(TextOf(m_value));
}

void QtLongLongSpinBox::setSuffix(const QString& suffix)
{
    m_suffix = suffix;
    lineEdit()->setText(TextOf(m_value));
}

void QtLongLongSpinBox::ReadTypedText()
{
    const QString text = lineEdit()->text();
    bool ok = false;
    qlonglong typed = text.toLongLong(&ok);
    // The length test stops prefix and suffix from sharing characters: with both "x", the text "x"
    // would give mid() a length of -1, meaning everything to the end.
    if (!ok && text.size() >= m_prefix.size() + m_suffix.size() && text.startsWith(m_prefix)
        && text.endsWith(m_suffix)) {
        typed = text.mid(m_prefix.size(), text.size() - m_prefix.size() - m_suffix.size()).toLongLong(&ok);
    }
    // Unreadable text falls back to the last value.
    setValue(ok ? typed : m_value);
}

void QtLongLongSpinBox::SelectNumber()
{
    const int length = lineEdit()->text().size() - m_prefix.size() - m_suffix.size();
    lineEdit()->setSelection(m_prefix.size(), qMax(0, length));
}

void QtLongLongSpinBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Must precede the base class, which emits editingFinished on Enter; slots then find the
        // typed value.
        ReadTypedText();
        SelectNumber();
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void QtLongLongSpinBox::focusOutEvent(QFocusEvent* event)
{
    ReadTypedText();
    QAbstractSpinBox::focusOutEvent(event);
}

void QtLongLongSpinBox::stepBy(int steps)
{
    if (isReadOnly() || steps == 0)
        return;
    // Typing not yet read counts first: 12 typed over 5, then one step of 1 up, gives 13.
    if (lineEdit()->text() != TextOf(m_value))
        ReadTypedText();

    // The distance is worked out on unsigned magnitudes so that no step
    // near either end of the 64-bit range can overflow.
    const quint64 stepSize = Magnitude(m_singleStep);
    const quint64 count = Magnitude(steps);
    // A product too large for 64 bits saturates.
    const quint64 distance =
        (stepSize != 0 && count > std::numeric_limits<quint64>::max() / stepSize) ? std::numeric_limits<quint64>::max()
                                                                                  : count * stepSize;
    // A negative single step reverses the direction.
    const bool up = (steps > 0) == (m_singleStep >= 0);

    qlonglong next;
    if (up) {
        const quint64 room = quint64(m_maximum) - quint64(m_value);
        // Overshooting stops at the limit; wrapping happens only from the limit itself. With 0..10
        // and step 4, 8 goes to 10, then to 0.
        if (distance > room)
            next = wrapping() && m_value == m_maximum ? m_minimum : m_maximum;
        else
            next = qlonglong(quint64(m_value) + distance);
    } else {
        const quint64 room = quint64(m_value) - quint64(m_minimum);
        if (distance > room)
            next = wrapping() && m_value == m_minimum ? m_maximum : m_minimum;
        else
            next = qlonglong(quint64(m_value) - distance);
    }
    setValue(next);
    SelectNumber();
}

QAbstractSpinBox::StepEnabled QtLongLongSpinBox::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    if (wrapping())
        return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (m_value < m_maximum)
        enabled |= StepUpEnabled;
    if (m_value > m_minimum)
        enabled |= StepDownEnabled;
    return enabled;
}
