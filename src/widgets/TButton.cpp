#include "widgets/TButton.h"

#include <QtCore/QEvent>

TButton::TButton(const QString& text, int buttype, const QString& iconDefault, const QString& iconPressed,
                 const QString& iconHover, const QString& iconDisabled, QWidget* parent)
    : QPushButton(text, parent), pressedIcon(iconPressed), hoverIcon(iconHover), buttype(buttype)
{
    if (!iconDefault.isEmpty())
        normalIcon.addFile(iconDefault, QSize(), QIcon::Normal, QIcon::Off);
    if (!iconDisabled.isEmpty())
        normalIcon.addFile(iconDisabled, QSize(), QIcon::Disabled, QIcon::Off);

    setIcon(normalIcon);
    setIconSize(buttype == Close ? QSize(24, 24) : QSize(16, 16));

    // Hover pictures must follow the mouse even where no style sheet asks
    // for hover events.
    setAttribute(Qt::WA_Hover);

    // Queued, so that the picture changes once the click has been handled.
    connect(this, &QPushButton::pressed, this, &TButton::ShowPressedIcon, Qt::QueuedConnection);
    connect(this, &QPushButton::released, this, &TButton::ShowNormalIcon, Qt::QueuedConnection);
}

bool TButton::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::HoverEnter:
        if (!testAttribute(Qt::WA_Disabled))
            setIcon(hoverIcon);
        break;
    case QEvent::HoverLeave:
        // The normal icon carries the disabled picture too.
        setIcon(normalIcon);
        break;
    default:
        break;
    }
    return QPushButton::event(e);
}

void TButton::ShowPressedIcon()
{
    setIcon(pressedIcon);
}

void TButton::ShowNormalIcon()
{
    setIcon(normalIcon);
}
