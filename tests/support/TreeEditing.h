#pragma once

#include "settings/TGlobalSettingsDelegate.h"
#include "settings/TSettingsTreewidget.h"
#include "support/MemoryImage.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtTest/QTest>
#include <QtWidgets/QTreeWidget>

#include <cstring>

class TSettingsItemsGroup;

// What the settings-tree tests share: records turned into memory images and
// back, a tree built the way the family trees build theirs, and the user's
// ways of editing a value row in it.

// Fills a record from its memory image, the way a read lands it.
template <class T>
void LoadImage(T& record, const QByteArray& image)
{
    QCOMPARE(image.size(), int(sizeof(T)));
    std::memcpy(static_cast<void*>(&record), image.constData(), sizeof(T));
}

// A text field of `width` bytes as it lies in a record: the bytes given,
// cut to the width, then zero bytes to its end.
QByteArray TextField(const QByteArray& cp1251, int width);

// A settings tree as the family trees build it: groups registered with one
// delegate and listed for Refresh.
class TTestTree : public TSettingsTreewidget
{
public:
    explicit TTestTree(const QSize& size = QSize(800, 700));

    template <class G>
    G* Add(G* group)
    {
        delegate->AddItemsGroup(group);
        groups.append(group);
        return group;
    }

    // Listed for Refresh only: a group that registers its own sub-groups
    // with the delegate.
    template <class G>
    G* List(G* group)
    {
        groups.append(group);
        return group;
    }

    TGlobalSettingsDelegate* delegate;
};

// A tree as the monitor pages build it: groups listed for Refresh, no
// delegate, nothing to edit.
class TMonitorTree : public TSettingsTreewidget
{
public:
    TMonitorTree();

    template <class G>
    G* Add(G* group)
    {
        groups.append(group);
        return group;
    }
};

// Refreshes the tree and shows it on screen.
void ShowTree(TSettingsTreewidget& tree);

// The editor the view opened on a value row (the delegate makes it a direct
// child of the viewport); null unless exactly one of class E is open.
template <class E>
E* OpenEditor(QTreeWidget& tree, QTreeWidgetItem* row)
{
    tree.setCurrentItem(row, 1);
    tree.editItem(row, 1);
    const auto editors = tree.viewport()->findChildren<E*>(QString(), Qt::FindDirectChildrenOnly);
    return editors.size() == 1 ? editors.first() : nullptr;
}

// Return in the editor, as the user ends an edit; true once the view has
// closed it.
bool CommitWithReturn(QWidget* editor);

// Types any text, Cyrillic included, one key event per character.
void TypeText(QWidget* widget, const QString& text);

// Every value row of every group refuses an editor of a class none of them
// makes (a label), both ways: loading it and storing from it.
void VerifyForeignEditorRefused(QTreeWidget& tree, const QList<TSettingsItemsGroup*>& groups);
