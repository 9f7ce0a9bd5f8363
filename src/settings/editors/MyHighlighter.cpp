/*
 * Colours a template block by running every rule over its text, in the order the constructor
 * appended them.
 */
#include "settings/editors/MyHighlighter.h"

#include <QBrush>

MyHighlighter::MyHighlighter(QTextDocument* parent)
    : QSyntaxHighlighter(parent)
{
    // Later rules paint over earlier ones: a macro inside quotes keeps the
    // macro's colour.
    quotationFormat.setForeground(QBrush(Qt::darkGreen));
    // Greedy: one match runs from the first quote in the block to the last, so in "a": "b" the
    // colon turns green too.
    rules.append({QRegularExpression(QStringLiteral("\".*\"")), quotationFormat});

    macroFormat.setForeground(QBrush(Qt::magenta));
    rules.append({QRegularExpression(QStringLiteral("%{1}[zdDvaTSpstg]{1}")), macroFormat});

    // Recolouring is harmless to the rule above, since append stored a copy.
    macroFormat.setForeground(QBrush(Qt::blue));
    // In %1.25 just %1.2 is coloured.
    rules.append({QRegularExpression(QStringLiteral("%{1}[0-4]{1}(\\.{1}\\d{1})?")), macroFormat});
}

void MyHighlighter::highlightBlock(const QString& text)
{
    for (const HighlightingRule& rule : qAsConst(rules)) {
        QRegularExpressionMatchIterator it = rule.pattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), rule.format);
        }
    }
}
