/*
 * Keeps an ordered list of pattern and format pairs, which the constructor fills and
 * highlightBlock applies to each block.
 */
#pragma once

#include <QList>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

// Colours a payload template: quoted text and the template's macros.
class MyHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit MyHighlighter(QTextDocument* parent);

protected:
    void highlightBlock(const QString& text) override;

private:
    struct HighlightingRule
    {
        QRegularExpression pattern;
        QTextCharFormat format;
    };

    // Order matters: where matches overlap, the later rule's format wins.
    QList<HighlightingRule> rules;
    QTextCharFormat quotationFormat;
    QTextCharFormat macroFormat;
};
