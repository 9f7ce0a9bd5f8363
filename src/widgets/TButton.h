#pragma once

#include <QtGui/QIcon>
#include <QtWidgets/QPushButton>

class QEvent;

// A push button with one picture per state: normal (with its own disabled
// picture), pressed and hovered. `buttype` selects the look in the style
// sheet.
class TButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(int buttype MEMBER buttype DESIGNABLE true SCRIPTABLE true STORED true)

public:
    enum : int { Default = 0, Close = 1, Write = 2, Delete = 3 };

    // An empty path adds no picture for that state.
    TButton(const QString& text, int buttype, const QString& iconDefault, const QString& iconPressed,
            const QString& iconHover, const QString& iconDisabled, QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;

private:
    void ShowPressedIcon();
    void ShowNormalIcon();

    QIcon normalIcon;
    QIcon pressedIcon;
    QIcon hoverIcon;
    int buttype = 0;
};
