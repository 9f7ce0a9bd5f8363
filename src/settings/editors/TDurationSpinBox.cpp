/*
 * Turns minutes into text and back, with words in place of zero. The regular expression admits a
 * number with or without its unit, and the words whole or just begun; valueFromText brings what it
 * reads into the current range.
 */
#include "settings/editors/TDurationSpinBox.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

bool IsAllDigits(const QString& text)
{
    // std::all_of is true for an empty range, so without this test empty text would count as an
    // overlong number and give the maximum.
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

TDurationSpinBox::TDurationSpinBox(QWidget* parent)
    : TSpinBox(parent)
{
    // Setting the minimum already validates the shown text.
    validator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(u"^([0-9]+(\\s*мин\\.?)?|[Нн]е\\s*[Пп]роверять?|[Нн]е?)$")),
        this);
    setMinimum(0);
}

QValidator::State TDurationSpinBox::validate(QString& text, int& pos) const
{
    if (validator == nullptr)
        return QValidator::Intermediate;
    return validator->validate(text, pos);
}

QString TDurationSpinBox::textFromValue(int value) const
{
    if (value == 0)
        return tr("Не проверять");
    return TSpinBox::textFromValue(value) + tr(" мин.");
}

int TDurationSpinBox::valueFromText(const QString& text) const
{
    const QString t = text.trimmed().toLower();
    if (t.contains(QStringLiteral(u"не проверять")) || t == QStringLiteral(u"не"))
        return 0;

    // "15 мин." leaves "15 " here, which toInt reads as 15.
    QString number = t.split(QStringLiteral(u"мин"), Qt::KeepEmptyParts, Qt::CaseSensitive).first();
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);

    bool ok = false;
    int value = number.toInt(&ok, 10);
    if (!ok) {
        // A run of digits too long for an int is a large duration, not none.
        value = IsAllDigits(number.trimmed()) ? maximum() : 0;
    }
    // With a maximum of 60, "75 мин." becomes 60.
    value = std::min(value, maximum());
    value = std::max(value, minimum());
    return value;
}
