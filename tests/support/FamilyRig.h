#pragma once

// What the family view tests share: a simulated instrument on TCP or RTU, a
// client on it and the family's main view, alone or inside a work window.

#include <QtCore/QDebug>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "app/Resources.h"
#include "connection/TFamilyViewFactory.h"
#include "connection/TWorkWindow.h"
#include "modbus/ModbusClientBase.h"
#include "settings/TDevInfo.h"
#include "support/FocusedEditor.h"
#include "support/InstrumentSimulator.h"
#include "support/ReleaseWhenWaiting.h"
#include "widgets/TButton.h"

namespace familyrig {

enum class TLink { Tcp, Rtu };

const char* LinkName(TLink link);

// Starts the simulator on `link` and makes a client on it, addressed as the
// connection window addresses an instrument. Null when the simulator fails
// to start.
std::unique_ptr<ModbusClientBase> StartClient(TInstrumentSimulator& sim, TLink link);

// The button of `page` whose text is `text`, or null.
TButton* FindButton(QWidget* page, const QString& text);

// Spins the event loop until `done` holds or `timeoutMs` runs out; whether
// it holds at the end.
bool WaitFor(const std::function<bool()>& done, int timeoutMs);

// How many logged frames carry `function`, from register `first` when one
// is given.
int CountFrames(const QList<TLoggedFrame>& log, int function, int first = -1);

// Bounds of a pause a page waits on its poll timer of `periodMs`, seen from
// the instrument's log. Measure the lower one from a moment no later than
// the timer's start (the request whose answer ends a chain, or the clock
// read just before the view was built) and the upper one from a moment no
// earlier (the clock read just after). A coarse timer may fire up to 5 %
// early; a busy machine only makes a pause longer, by as much as a few
// seconds under a sanitizer.
constexpr qint64 ShortestPause(int periodMs) { return periodMs - periodMs / 10; }
constexpr qint64 LongestPause(int periodMs) { return periodMs + 3000; }

// Opens the value editor of `row` as the user would, lets `fill` set it and
// commits it with Enter. False when the row, its editor or the commit is
// missing.
template <class Editor, class Fill>
bool EditItem(QTreeWidget* tree, QTreeWidgetItem* row, Fill fill)
{
    if (!row)
        return false;
    const QString label = row->text(0);
    tree->setCurrentItem(row, 1);
    tree->editItem(row, 1);
    const QModelIndex index = tree->indexFromItem(row, 1);
    auto* editor = qobject_cast<Editor*>(tree->indexWidget(index));
    if (!editor) {
        qWarning() << "no editor of the expected class on" << label << tree->indexWidget(index);
        return false;
    }
    fill(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits and closes the editor from the event loop.
    if (!WaitFor([&] { return !tree->indexWidget(index); }, 3000)) {
        qWarning() << "editor still open on" << label;
        return false;
    }
    return true;
}

// The simulator, client and view of one family's main widget `View`. Tests
// derive their rig from it, fill the simulator's images, then StartLink.
template <class View>
struct TFamilyRig
{
    TInstrumentSimulator sim;
    std::unique_ptr<ModbusClientBase> client;
    TDevInfo info{};
    // The top-level widget: the view itself or the work window around it.
    std::unique_ptr<QWidget> top;
    View* view = nullptr;

    ~TFamilyRig()
    {
        // The view first: it lets go of its requests; then the client's
        // worker, then the simulator.
        top.reset();
        client.reset();
    }

    bool StartLink(TLink link)
    {
        InitResources();
        client = StartClient(sim, link);
        return client != nullptr;
    }

    // The view alone, not yet shown.
    View* Create()
    {
        view = new View(client.get(), reinterpret_cast<const char*>(&info), nullptr);
        top.reset(view);
        return view;
    }

    View* Open()
    {
        Create()->show();
        return view;
    }

    // As the connection window does it: the view inside a work window.
    TWorkWindow* OpenInWindow(const QString& title)
    {
        auto* window = new TWorkWindow(client.get(), title, nullptr);
        top.reset(window);
        const TFamilyViewFactory::TView created =
            TFamilyViewFactory::CreateView<View>(client.get(), reinterpret_cast<const char*>(&info), window);
        view = static_cast<View*>(created.widget);
        window->SetMainWidget(created);
        window->show();
        return window;
    }

    QTreeWidget* SettingsTree() const { return view->SettingsWidget()->template findChild<QTreeWidget*>(); }

    bool Modified() const
    {
        bool modified = false;
        view->AreModifed(modified);
        return modified;
    }

    int CountFrames(int function, int first = -1) const { return familyrig::CountFrames(sim.Log(), function, first); }

    // Whether any request of the view is still in the client's hands.
    bool AnyRequestBusy() const
    {
        for (ModbusClientBase::TRequest* request : view->Requests())
            if (client->IsBusy(request))
                return true;
        return false;
    }

    // Destroys the view while its exchange at (function, reg), held with
    // sim.Hold, is on the wire. The answer goes once the destruction waits
    // for it, or once the view has gone. Whether the exchange has ended and
    // its completion has been handed out within `timeoutMs`; false, with a
    // warning that says why, when the release could not be timed so.
    bool DestroyMidExchange(int function, int reg, int timeoutMs = 8000)
    {
        QSignalSpy ended(client.get(), &ModbusClientBase::Callback);
        const QString unwatched = ReleaseWhenWaiting(
            [this] {
                top.reset();
                view = nullptr;
            },
            [this, function, reg] { sim.Release(function, reg); });
        if (!unwatched.isEmpty()) {
            qWarning().noquote() << unwatched;
            return false;
        }
        return QTest::qWaitFor([&ended] { return !ended.isEmpty(); }, timeoutMs);
    }

    // Destroys the view while the editor of `index` is open with the focus
    // in it, as a user may leave it. The editor commits when the focus
    // leaves it, which the destruction brings about: that must happen while
    // the view (its blocks and the groups the editor writes through) is
    // still whole. Whether the editor opened and its one commit came so.
    bool DestroyWithEditorOpen(QAbstractItemView* itemView, const QModelIndex& index)
    {
        if (!OpenFocusedEditor(itemView, index)) {
            qWarning() << "no focused editor at" << index;
            return false;
        }
        QList<bool> whole;
        WatchCommits<View>(itemView, index, view, &whole);
        top.reset();
        view = nullptr;
        if (whole != QList<bool>{true}) {
            qWarning() << "commits (whether the view was still whole at each):" << whole;
            return false;
        }
        return true;
    }
};

} // namespace familyrig
