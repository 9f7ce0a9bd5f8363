#include "widgets/TLabel.h"

TLabel::TLabel(const QString& text, int labeltype, const QString& iconPath, QWidget* parent)
    : QLabel(parent), labeltype(labeltype), iconPath(iconPath)
{
    // Info and error boxes sit in fixed-width pages: a line longer than the
    // box (wider fonts than the instrument maker's) must wrap, not be cut off.
    if (labeltype == Info || labeltype == Error)
        setWordWrap(true);
    if (!text.isEmpty())
        SetText(text);
}

void TLabel::SetText(const QString& text)
{
    setText(Markup(labeltype, iconPath, text));
}

QString TLabel::Markup(int labeltype, const QString& iconPath, const QString& text)
{
    // Each kind wraps the picture and the text in its own fixed table; the
    // style sheet draws the frame around it.
    switch (labeltype) {
    case Header:
        return QStringLiteral(R"(<table width="100%" border="0" cellpadding="0" cellspacing="0"><tr><td style="padding-left: 15px; padding-top: 10px; padding-bottom: 10px;"><img src=")")
            + iconPath
            + QStringLiteral(R"("></td><td valign="middle" >)")
            + text
            + QStringLiteral(R"(</td></tr></table>)");
    case Info:
    case Error:
        return QStringLiteral(R"(<table cellpadding="20" cellspacing="0"><td></td><tr><td style="padding-left: 10px; padding-right: 10px;"><img src=")")
            + iconPath
            + QStringLiteral(R"("></td><td valign="top">)")
            + text
            + QStringLiteral(R"(</td></tr><td></td></table>)");
    default:
        return QStringLiteral(R"(<img width=16 src=")")
            + iconPath
            + QStringLiteral(R"(" style="float: left;"><div align="center">)")
            + text
            + QStringLiteral(R"(</div>)");
    }
}
