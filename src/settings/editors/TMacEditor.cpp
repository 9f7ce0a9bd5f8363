/*
 * Keeps a MAC address on screen as seventeen characters that typing overwrites in place. The keys
 * handled here first restore that form, then change at most one digit and set the cursor
 * themselves, because setText moves it to the end. Typing changes only the text: mac keeps what
 * SetMacText parsed, so a caller gets the edited address by passing text() to TextToMac.
 */
#include "settings/editors/TMacEditor.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int kFullLength = 17; // six pairs and five colons

bool IsFullForm(const QString& text)
{
    if (text.size() != kFullLength)
        return false;
    for (int i = 0; i < kFullLength; ++i) {
        // Colons stand at 2, 5, 8, 11 and 14; the digits themselves are not checked.
        const bool colonPlace = i % 3 == 2;
        if (colonPlace != (text.at(i) == QLatin1Char(':')))
            return false;
    }
    return true;
}

} // namespace

TMacEditor::TMacEditor(QWidget* parent)
    : QLineEdit(parent)
    , bytePattern(QStringLiteral("([0-9A-Fa-f]{1,2})"))
{
    QStringList bytes;
    for (int i = 0; i < 6; ++i)
        bytes << bytePattern;
    // Applies to what bypasses the key handling: pasting, input methods, dropping.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QLatin1Char('^') + bytes.join(QStringLiteral("\\:")) + QLatin1Char('$')), this));
    setReadOnly(false);
}

void TMacEditor::SetMacText(const QString& text)
{
    const TMac parsed = TextToMac(text);
    std::copy(parsed.begin(), parsed.end(), mac);
    setText(MacToText(mac));
    deselect();
}

QString TMacEditor::MacToText(const uint8_t* bytes)
{
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts << QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("%1:%2:%3:%4:%5:%6")
        .arg(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
}

TMacEditor::TMac TMacEditor::TextToMac(const QString& text)
{
    TMac result{};
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() != 6)
        return result;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok, 16);
        // The mask keeps the low byte of a longer part, so "1FF" gives FF.
        result[size_t(i)] = ok ? uint8_t(value & 0xFF) : 0;
    }
    return result;
}

void TMacEditor::RestoreFullForm()
{
    // A paste, cut or drop can leave a shorter text; the overwrite typing
    // below relies on all 17 places being there.
    if (IsFullForm(text()))
        return;
    // Keep what is left of the address: the parts there are, in order, and
    // zero bytes for the missing ones.
    const QStringList parts = text().split(QLatin1Char(':'));
    // "0A:1B" becomes "0A:1B:00:00:00:00".
    uint8_t bytes[6] = {};
    for (int i = 0; i < 6 && i < parts.size(); ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok, 16);
        bytes[i] = ok ? uint8_t(value & 0xFF) : 0;
    }
    // Read before setText, which sends the cursor to the end; in a text longer than the full form
    // it may stand beyond 17.
    const int position = std::min(cursorPosition(), kFullLength);
    setText(MacToText(bytes));
    setCursorPosition(position);
}

void TMacEditor::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const QString typed = event->text();
    const bool handledHere = key == Qt::Key_Delete || key == Qt::Key_Backspace || typed.size() == 1;
    if (!handledHere) {
        QLineEdit::keyPressEvent(event);
        return;
    }

    RestoreFullForm();
    QString t = text();
    int p = cursorPosition();

    if (key == Qt::Key_Delete) {
        // Colons have remainder 2, and so does 17, the place after the last digit, so Delete there
        // never indexes past the text.
        if (p % 3 != 2) {
            t[p] = QLatin1Char('0');
            setText(t);
            setCursorPosition(p);
        }
        return;
    }

    if (key == Qt::Key_Backspace) {
        // Backspace steps over a colon and wraps at the start: from 3 it clears the digit at 1,
        // from 0 the one at 16.
        if (p == 0)
            p = kFullLength;
        else if (p % 3 == 0)
            --p;
        --p;
        t[p] = QLatin1Char('0');
        setText(t);
        setCursorPosition(p);
        return;
    }

    static const QRegularExpression hexDigit(QLatin1Char('^') + bytePattern + QLatin1Char('$'));
    if (!hexDigit.match(typed).hasMatch())
        return; // not a hexadecimal digit: swallowed

    // Typing wraps too: at 17 the digit goes to 0, and at the colon at 2 it goes to 3.
    if (p > kFullLength - 1) {
        p = 0;
    } else if (p % 3 == 2) {
        t[p] = QLatin1Char(':');
        ++p;
    }
    // typed holds exactly one character here, since Delete and Backspace have returned.
    t[p] = typed.at(0).toUpper();
    setText(t);
    setCursorPosition(p + 1);
}

void TMacEditor::focusOutEvent(QFocusEvent* event)
{
    emit editingFinished();
    QLineEdit::focusOutEvent(event);
}
