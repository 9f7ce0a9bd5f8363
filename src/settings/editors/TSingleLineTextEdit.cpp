#include "settings/editors/TSingleLineTextEdit.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

TSingleLineTextEdit::TSingleLineTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(0);
    connect(this, &QTextEdit::textChanged, this, &TSingleLineTextEdit::checkMaxLen);
}

void TSingleLineTextEdit::setMaxLen(int value)
{
    maxLen = value;
}

void TSingleLineTextEdit::keyPressEvent(QKeyEvent* event)
{
    // No line break is ever typed; the key goes on to the parent, where a
    // view takes it as the end of editing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TSingleLineTextEdit::checkMaxLen()
{
    const QString text = toPlainText();
    if (maxLen <= 0 || text.size() <= maxLen)
        return;

    const int position = textCursor().position();
    int keep = maxLen;
    // Never keep half of a surrogate pair.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    {
        const QSignalBlocker blocker(this);
        setPlainText(text.left(keep));
    }
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::min(position, keep));
    setTextCursor(cursor);
}
