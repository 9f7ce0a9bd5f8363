#pragma once

#include <QtCore/QList>
#include <QtGui/QIcon>
#include <QtWidgets/QTabWidget>

// The tab widget of every window: each tab has a picture for its ordinary
// state, one for the current tab and one for the tab under the mouse.
// Tabs are only ever added through AddTab (entry k belongs to tab k).
class TTab : public QTabWidget
{
    Q_OBJECT

public:
    struct TabIcons
    {
        QWidget* page = nullptr;    // owned by the tab widget, not by the entry
        QIcon iconDefault;
        QIcon iconSelected;
        QIcon iconHover;
    };

    explicit TTab(QWidget* parent = nullptr);

    // No picture is set here: the queued currentChanged that the first page
    // causes sets all of them once the owner has added its pages.
    int AddTab(QWidget* page, const QString& text, const QIcon& iconDefault, const QIcon& iconSelected,
               const QIcon& iconHover);

    void UpdateTabIcons(int current);

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    QList<TabIcons> tabIcons;
};
