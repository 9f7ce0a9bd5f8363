#pragma once

#include <QtCore/QString>
#include <QtWidgets/QLabel>

// A rich-text label with a picture beside its text: info box, window header
// or error box, chosen by `labeltype`, which the style sheet selects on.
class TLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(int labeltype MEMBER labeltype DESIGNABLE true SCRIPTABLE true STORED true)

public:
    enum : int { Info = 1, Header = 2, Error = 3 };

    TLabel(const QString& text, int labeltype, const QString& iconPath, QWidget* parent = nullptr);

    // `text` goes into the markup as it is, so callers may pass HTML such
    // as line breaks; an empty text still shows the picture.
    void SetText(const QString& text);

private:
    static QString Markup(int labeltype, const QString& iconPath, const QString& text);

    int labeltype = 0;
    QString iconPath;
};
