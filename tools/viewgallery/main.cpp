// Opens every family view against a simulated instrument, as the connection
// window does, walks through its tabs and writes a picture of the window per
// tab, so the look can be checked by eye:
//
//   viewgallery OUTDIR [name-filter]
//
// Run it on a display (xvfb-run) and again with QT_SCALE_FACTOR=2. Besides
// the pictures it lists, on standard output, cells and labels whose text
// does not fit the room they are given.

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeView>

#include <cstdio>
#include <functional>
#include <memory>

#include "app/Resources.h"
#include "connection/TFamilyViewFactory.h"
#include "connection/TWorkWindow.h"
#include "modbus/ModbusClientTcpip.h"
#include "settings/TDevInfo.h"
#include "settings/items/TDevInfoItem.h"
#include "support/InstrumentSimulator.h"
#include "viewgallery/Fixtures.h"

namespace {

// Runs the event loop for about the given time instead of sleeping, so timers, socket replies and
// repaints of the open window go on while the walk waits. A zero or negative time returns without
// handling any event.
void Settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Makes a tab title usable in a file name: "Min/Max 1" becomes "Min_Max_1", so a slash cannot turn
// into a folder. Different titles may end up equal; the tab number in the file name keeps their
// pictures apart.
QString Safe(QString text)
{
    for (QChar& c : text)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    return text;
}

void Say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    // Flushed per line, so the report keeps pace with the walk even when standard output is a pipe
    // or a file.
    std::fflush(stdout);
}

// Cells of an item view whose text is wider than its column.
void ReportItemView(const QString& where, QAbstractItemView* view)
{
    QAbstractItemModel* model = view->model();
    if (!model || !view->isVisible())
        return;
    auto* tree = qobject_cast<QTreeView*>(view);
    const QFontMetrics metrics(view->font());
    int reported = 0;
    // A std::function rather than auto, because the lambda has to call itself for child rows.
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            if (tree && tree->isRowHidden(row, parent))
                continue;
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                const QRect cell = view->visualRect(index);
                // Cells that are not laid out, such as those in a hidden column, have an empty
                // rectangle and cannot clip.
                if (cell.isEmpty())
                    continue;
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                // The 8 and 4 pixels allow for padding around text and icon. A text of 60 with an
                // icon 16 wide needs 60 + 8 + 16 + 4 = 88, so a column of 80 is reported.
                int need = metrics.horizontalAdvance(text) + 8;
                if (!index.data(Qt::DecorationRole).isNull())
                    need += view->iconSize().width() + 4;
                // The counter moves for each clipped cell, printed or not, since the width test
                // comes first. With 15 clipped cells, 12 are listed and the closing line gives 15.
                if (need > cell.width() && reported++ < 12)
                    Say(QStringLiteral("  clipped cell %1 [r%2 c%3 d%4] need %5 have %6: %7")
                            .arg(where).arg(row).arg(column).arg(depth).arg(need).arg(cell.width()).arg(text));
            }
            const QModelIndex first = model->index(row, 0, parent);
            // Goes down only into expanded branches, as children of a collapsed row are not on
            // screen. Other kinds of view are checked at the top level alone.
            if (tree && model->hasChildren(first) && tree->isExpanded(first))
                walk(first, depth + 1);
        }
    };
    walk(QModelIndex(), 0);
    if (reported > 12)
        Say(QStringLiteral("  ... %1 clipped cells in %2 in all").arg(reported).arg(where));
}

void ReportLabels(const QString& where, QWidget* page)
{
    for (QLabel* label : page->findChildren<QLabel*>()) {
        // Wrapped labels are skipped because they may use several lines, so the width of the text
        // on one line says nothing about them.
        if (!label->isVisible() || label->wordWrap() || label->text().isEmpty())
            continue;
        const int need = label->fontMetrics().horizontalAdvance(label->text()) + label->margin() * 2;
        if (need > label->contentsRect().width())
            Say(QStringLiteral("  clipped label %1 need %2 have %3: %4")
                    .arg(where).arg(need).arg(label->contentsRect().width()).arg(label->text()));
    }
}

void Grab(QWidget* window, const QString& path)
{
    // The picture format follows from the suffix of the path. A failed write is reported and the
    // walk goes on.
    if (!window->grab().save(path))
        Say(QStringLiteral("  could not write %1").arg(path));
}

// Message boxes would stop the walk: picture them, then decline them.
void StartBoxWatch(const QString& outDir)
{
    // Owned by the application object, which must therefore exist before this is called.
    auto* timer = new QTimer(qApp);
    static int count = 0;
    // A box opened with exec() blocks its caller but runs its own event loop, so this timer still
    // fires and can close it. The count is static and numbers the boxes across all scenarios.
    QObject::connect(timer, &QTimer::timeout, [outDir] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            const QString path = QStringLiteral("%1/box-%2.png").arg(outDir).arg(++count);
            Grab(box, path);
            Say(QStringLiteral("  message box (%1): %2 / %3").arg(path, box->text(), box->informativeText()));
            box->reject();
        }
    });
    timer->start(100);
}

// Takes one scenario from simulator to pictures. Lifetimes are nested: the simulator outlasts the
// client, and client and info outlast the window, whose view was given pointers to both. Keep the
// declarations in this order, since the early returns rely on it for their clean-up.
void Show(const TScenario& scenario, const QString& outDir)
{
    Say(QStringLiteral("== %1 (type %2)").arg(scenario.name).arg(scenario.deviceType, 4, 16, QLatin1Char('0')));
    TInstrumentSimulator sim;
    // The memory is filled before the server starts, so the first request already finds the
    // scenario's values.
    scenario.load(sim, scenario.deviceType);
    if (!sim.StartTcp()) {
        Say(QStringLiteral("  the simulator did not start"));
        return;
    }
    auto client = std::make_unique<ModbusClientTcpip>();
    client->settings.host = QStringLiteral("127.0.0.1");
    client->settings.port = sim.TcpPort();
    client->settings.timeoutMs = 3000;
    client->SetAddressAndMode(0x01F7);

    TDevInfo info{};
    info.DeviceType = scenario.deviceType;
    info.FirmwareVersion = scenario.firmware;
    info.SerialLow = 1234;
    {
        std::unique_ptr<TWorkWindow> window(
            new TWorkWindow(client.get(), TDevInfoItem::DeviceName(&info), nullptr));
        const TFamilyViewFactory::TView view = TFamilyViewFactory::Create(client.get(), &info, window.get());
        if (!view.widget) {
            Say(QStringLiteral("  no view for this type"));
            return;
        }
        window->SetMainWidget(view.widget);
        window->show();
        Say(QStringLiteral("  window \"%1\" %2x%3").arg(window->windowTitle()).arg(window->width())
                .arg(window->height()));
        // Monitors take their first reading a few seconds after opening.
        Settle(6500);
        auto* tabs = qobject_cast<QTabWidget*>(view.widget);
        // A view without tabs counts as a single page, numbered 0 and called "view".
        const int count = tabs ? tabs->count() : 1;
        for (int tab = 0; tab < count; ++tab) {
            QString tabName = QStringLiteral("view");
            if (tabs) {
                tabs->setCurrentIndex(tab);
                tabName = tabs->tabText(tab);
                Settle(1500);
            }
            // Tab 2 titled "Min/Max" gives OUTDIR/name-2-Min_Max. The scenario name goes in
            // unchanged, so it must itself be fit for a file name.
            const QString stem = QStringLiteral("%1/%2-%3-%4").arg(outDir, scenario.name).arg(tab).arg(Safe(tabName));
            Say(QStringLiteral(" tab %1 \"%2\"").arg(tab).arg(tabName));
            QWidget* page = tabs ? tabs->currentWidget() : view.widget;
            for (QAbstractItemView* items : page->findChildren<QAbstractItemView*>())
                ReportItemView(QStringLiteral("%1(%2)").arg(items->metaObject()->className(), items->objectName()),
                               items);
            ReportLabels(tabName, page);
            // Taken before the trees are expanded, so this picture and the clipping report show
            // the page as a user first meets it.
            Grab(window.get(), stem + QStringLiteral(".png"));
            // The whole page, as if the screen were tall enough.
            const QSize normal = window->size();
            for (QTreeView* tree : page->findChildren<QTreeView*>())
                tree->expandAll();
            // A window 800 high grows to 2000, while one already taller keeps its height. The old
            // size is put back below, so the next tab is measured at normal size.
            window->resize(normal.width(), qMax(normal.height(), 2000));
            Settle(300);
            Grab(window.get(), stem + QStringLiteral("-tall.png"));
            window->resize(normal);
            Settle(100);
        }
        window->hide();
        // The view lets go of its requests before the client goes.
        window.reset();
        // Leaves the event loop time to finish what closing the window set off, while the client
        // still exists.
        Settle(200);
    }
    client.reset();
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the style sheet is opened, as that is read from the compiled-in resources. If
    // it cannot be opened, the windows keep the default look.
    InitResources();
    QApplication app(argc, argv);
    QFile styles(QStringLiteral(":qrc/styles/styles.qss"));
    if (styles.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(styles.readAll()));
    // Checked after QApplication is built, because that removes Qt's own options from argc and
    // argv; "-platform offscreen OUTDIR" still leaves OUTDIR as the first argument.
    if (argc < 2) {
        std::fprintf(stderr, "usage: viewgallery OUTDIR [name-filter]\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(outDir);
    StartBoxWatch(outDir);
    for (const TScenario& scenario : Scenarios())
        if (filter.isEmpty() || scenario.name.contains(filter))
            Show(scenario, outDir);
    // Clipped texts and failed pictures do not change the exit code; they appear in the printed
    // report alone.
    return 0;
}
