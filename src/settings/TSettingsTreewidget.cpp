#include "settings/TSettingsTreewidget.h"

#include <QIcon>

#include "settings/TSettingsItemsGroup.h"

TSettingsTreewidget::TSettingsTreewidget(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(2);
    setColumnWidth(0, 400);
    setColumnWidth(1, 200);
    setHeaderLabels({tr("Параметр"), tr("Значение")});
    // The tree is entered by a click only, never by Tab from a neighbour.
    setFocusPolicy(Qt::ClickFocus);
}

TSettingsTreewidget::~TSettingsTreewidget()
{
    groups.clear();
}

// Each operation walks a copy: a group's refresh may lead a derived tree to
// change its list.
void TSettingsTreewidget::Refresh()
{
    const QList<TSettingsItemsGroup*> list = groups;
    for (TSettingsItemsGroup* group : list)
        group->UpdateView();
}

void TSettingsTreewidget::ShowError(const QString& text)
{
    const QList<TSettingsItemsGroup*> list = groups;
    const QIcon offline(QStringLiteral(":/qrc/icons/offline.png"));
    for (TSettingsItemsGroup* group : list)
        group->SetState(false, false, offline, text);
}

void TSettingsTreewidget::ResetState()
{
    const QList<TSettingsItemsGroup*> list = groups;
    for (TSettingsItemsGroup* group : list) {
        group->SetState(false, false, QIcon(QString()), tr(""));
        group->UpdateView();
    }
}

QWidget* TSettingsTreewidget::Widget()
{
    return this;
}
