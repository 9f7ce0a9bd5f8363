/*
 * Swaps tab pictures as the current tab and the mouse position change. A filter on the tab bar
 * handles hovering, a queued currentChanged handles selection, and both index `tabIcons` by tab
 * position.
 */
#include "widgets/TTab.h"

#include <QtCore/QEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QTabBar>

TTab::TTab(QWidget* parent) : QTabWidget(parent)
{
    setIconSize(QSize(16, 16));
    // Mouse moves without a pressed button drive the hover pictures; hover
    // events tell when the mouse has left the bar.
    tabBar()->setMouseTracking(true);
    tabBar()->setAttribute(Qt::WA_Hover);
    tabBar()->installEventFilter(this);
    connect(this, &QTabWidget::currentChanged, this, &TTab::UpdateTabIcons, Qt::QueuedConnection);
}

int TTab::AddTab(QWidget* page, const QString& text, const QIcon& iconDefault, const QIcon& iconSelected,
                 const QIcon& iconHover)
{
    // The entry's position must equal the index addTab returns, since pictures are later set by
    // that index.
    tabIcons.append(TabIcons{page, iconDefault, iconSelected, iconHover});
    return QTabWidget::addTab(page, text);
}

void TTab::UpdateTabIcons(int current)
{
    // With no current tab the index is -1, so each entry gets its default picture.
    for (int i = 0; i < tabIcons.size(); ++i)
        setTabIcon(i, i == current ? tabIcons[i].iconSelected : tabIcons[i].iconDefault);
}

bool TTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != tabBar())
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::HoverLeave:
        // Drops the hover picture; the event still reaches the tab bar, as the base filter returns
        // false.
        UpdateTabIcons(currentIndex());
        break;
    case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        // tabAt gives -1 off the tabs, so nothing matches as hovered. With three tabs, current 0
        // and hovered 1, they show selected, hover, default.
        const int hovered = tabBar()->tabAt(pos);
        const int current = currentIndex();
        for (int i = 0; i < tabIcons.size(); ++i) {
            const TabIcons& entry = tabIcons[i];
            if (i == current)
                setTabIcon(i, entry.iconSelected);
            else if (i == hovered)
                setTabIcon(i, entry.iconHover);
            else
                setTabIcon(i, entry.iconDefault);
        }
        // Returning true ends the event here: the tab bar's own mouse-move handling does not run.
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
