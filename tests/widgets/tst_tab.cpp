// TTab shows a picture per tab: the current tab's, the hovered tab's and
// the ordinary one. Current-tab changes reach the pictures through a queued
// connection; mouse moves over the tab bar set them directly.

#include "app/Resources.h"
#include "widgets/TTab.h"

#include <QtGui/QImage>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabBar>

namespace {

// Checks which picture TTab shows on each tab, by comparing the tab icons pixel by pixel with the
// resource files and writing the result as one letter per tab. AddPages fills a TTab from the
// stems below, MoveOver feeds mouse moves to its bar, and Pictures reads the outcome. A change of
// current tab arrives queued, so tests poll for it with QTRY_COMPARE; a move sent by hand acts
// before sendEvent returns, so QCOMPARE is enough.
const char* const kStems[] = {"thermometer", "monitor", "settings", "deviceslist"};
// Has to match the number of stems. Pictures indexes kStems by tab, so a tab widget passed to it
// may have no more than this many tabs.
constexpr int kTabs = 4;

// For example "monitor" and "hover" give ":/qrc/icons/monitor_hover.png".
QString IconPath(const char* stem, const char* state)
{
    return QStringLiteral(":/qrc/icons/%1_%2.png").arg(QLatin1String(stem), QLatin1String(state));
}

// Asks the icon for the file's own size, so that no scaling blurs the comparison, and brings both
// images to one format before comparing. A file that cannot be loaded counts as no match, so a
// missing picture cannot pass.
bool ShowsPicture(const QIcon& icon, const QString& path)
{
    const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (expected.isNull() || icon.isNull())
        return false;
    const QImage actual = icon.pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return actual == expected;
}

// 'd' ordinary, 's' current, 'h' hovered, '-' none, one letter per tab.
QString Pictures(const TTab& tab)
{
    // "sdhd" reads: tab 0 current, tab 2 hovered, the others ordinary. A picture that matches none
    // of the tab's three files gives '?', which no test expects.
    QString out;
    for (int i = 0; i < tab.count(); ++i) {
        const QIcon icon = tab.tabIcon(i);
        if (icon.isNull())
            out += '-';
        else if (ShowsPicture(icon, IconPath(kStems[i], "selected")))
            out += 's';
        else if (ShowsPicture(icon, IconPath(kStems[i], "hover")))
            out += 'h';
        else if (ShowsPicture(icon, IconPath(kStems[i], "default")))
            out += 'd';
        else
            out += '?';
    }
    return out;
}

// Expects an empty TTab, since the returned index must equal i. QCOMPARE leaves only this helper
// on failure, not the test that called it.
void AddPages(TTab& tab)
{
    for (int i = 0; i < kTabs; ++i) {
        const int index = tab.AddTab(new QLabel(QString::number(i)), QStringLiteral("Вкладка %1").arg(i),
                                     QIcon(IconPath(kStems[i], "default")), QIcon(IconPath(kStems[i], "selected")),
                                     QIcon(IconPath(kStems[i], "hover")));
        QCOMPARE(index, i);
    }
}

// Delivers a move with no button pressed straight to the bar, through its event filters,
// independent of the real cursor. pos is in the bar's coordinates.
void MoveOver(QTabBar* bar, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, bar->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
}

} // namespace

class TestTab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitResources(); }

    void construction()
    {
        TTab tab;
        QCOMPARE(tab.iconSize(), QSize(16, 16));
        // Without tracking, Qt sends moves only while a button is held; the hover attribute brings
        // the HoverLeave that ends hovering.
        QVERIFY(tab.tabBar()->hasMouseTracking());
        QVERIFY(tab.tabBar()->testAttribute(Qt::WA_Hover));
    }

    void picturesAppearOnTheQueuedChange()
    {
        TTab tab;
        AddPages(tab);
        QCOMPARE(tab.count(), kTabs);
        // Directly after adding, no icon is set, because the queued change has not run yet.
        // QTRY_COMPARE then runs the event loop, and the first tab, current by default, gets its
        // 's'.
        QCOMPARE(Pictures(tab), QStringLiteral("----"));
        QTRY_COMPARE(Pictures(tab), QStringLiteral("sddd"));
    }

    void currentChangeFollows_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("pictures");
        QTest::newRow("second") << 1 << QStringLiteral("dsdd");
        QTest::newRow("last") << 3 << QStringLiteral("ddds");
        QTest::newRow("first again") << 0 << QStringLiteral("sddd");
    }

    void currentChangeFollows()
    {
        QFETCH(int, index);
        QFETCH(QString, pictures);
        TTab tab;
        AddPages(tab);
        // Starting from tab 2 makes each row a real change, the one for tab 0 included; setting an
        // index that is already current would emit no signal.
        tab.setCurrentIndex(2);
        QTRY_COMPARE(Pictures(tab), QStringLiteral("ddsd"));
        tab.setCurrentIndex(index);
        QTRY_COMPARE(Pictures(tab), pictures);
    }

    void keyboardSwitchUpdatesPictures()
    {
        TTab tab;
        AddPages(tab);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QTRY_COMPARE(Pictures(tab), QStringLiteral("sddd"));
        tab.tabBar()->setFocus();
        QTest::keyClick(tab.tabBar(), Qt::Key_Right);
        // The index changes within the key event, while the pictures follow through the queued
        // connection, hence the two kinds of compare.
        QCOMPARE(tab.currentIndex(), 1);
        QTRY_COMPARE(Pictures(tab), QStringLiteral("dsdd"));
    }

    void mouseMovesOverTheBar_data()
    {
        QTest::addColumn<int>("hovered");   // -1: empty part of the bar
        QTest::addColumn<QString>("pictures");
        QTest::newRow("over another tab") << 2 << QStringLiteral("sdhd");
        QTest::newRow("over the current tab") << 0 << QStringLiteral("sddd");
        QTest::newRow("over no tab") << -1 << QStringLiteral("sddd");
    }

    void mouseMovesOverTheBar()
    {
        QFETCH(int, hovered);
        QFETCH(QString, pictures);
        TTab tab;
        AddPages(tab);
        // Wide enough for the four tabs plus the point 50 px beyond the last one that the -1 row
        // needs.
        tab.resize(1000, 200);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QTRY_COMPARE(Pictures(tab), QStringLiteral("sddd"));
        QTabBar* bar = tab.tabBar();

        // First over tab 1, so that every case starts with a hovered tab.
        MoveOver(bar, bar->tabRect(1).center());
        QCOMPARE(Pictures(tab), QStringLiteral("shdd"));

        QPoint pos;
        if (hovered >= 0) {
            pos = bar->tabRect(hovered).center();
        } else {
            // Expanding tabs leave no empty room; without them, in document
            // mode, the bar spans the whole widget.
            tab.setDocumentMode(true);
            bar->setExpanding(false);
            // Lets the bar lay itself out again before its tab rectangles are read; the two checks
            // below confirm that the point is on the bar but on no tab.
            QCoreApplication::processEvents();
            pos = QPoint(bar->tabRect(kTabs - 1).right() + 50, bar->height() / 2);
            QVERIFY2(pos.x() < bar->width(), "the bar must have room beside its tabs");
            QCOMPARE(bar->tabAt(pos), -1);
        }
        MoveOver(bar, pos);
        // The hover picture of tab 1 must be gone in each case, and the current tab keeps its 's'
        // even under the mouse.
        QCOMPARE(Pictures(tab), pictures);
    }

    void leavingTheBarRestoresPictures()
    {
        TTab tab;
        AddPages(tab);
        tab.setCurrentIndex(3);
        QTRY_COMPARE(Pictures(tab), QStringLiteral("ddds"));
        MoveOver(tab.tabBar(), tab.tabBar()->tabRect(1).center());
        QCOMPARE(Pictures(tab), QStringLiteral("dhds"));
        // Only the hovered tab 1 goes back to 'd'; tab 3 stays current throughout.
        QEvent leave(QEvent::HoverLeave);
        QCoreApplication::sendEvent(tab.tabBar(), &leave);
        QCOMPARE(Pictures(tab), QStringLiteral("ddds"));
    }

    // Mouse moves are taken by the tab widget and never reach the bar;
    // everything else passes on.
    void filterConsumesOnlyMoves()
    {
        TTab tab;
        AddPages(tab);
        QTabBar* bar = tab.tabBar();
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), bar->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // The filter is called directly because its return value is the point: true means the
        // event stops here, false lets it go on to the bar.
        QVERIFY(tab.eventFilter(bar, &move));
        QEvent leave(QEvent::HoverLeave);
        QVERIFY(!tab.eventFilter(bar, &leave));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), bar->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QVERIFY(!tab.eventFilter(bar, &press));
        // A move seen on another object is none of the filter's business.
        QVERIFY(!tab.eventFilter(&tab, &move));
    }

    // A real mouse over the visible bar drives the same pictures.
    void realMouse()
    {
        TTab tab;
        AddPages(tab);
        tab.resize(1000, 200);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QTRY_COMPARE(Pictures(tab), QStringLiteral("sddd"));
        QTest::mouseMove(tab.tabBar(), tab.tabBar()->tabRect(3).center());
        // Polled, since the moved mouse may reach the bar only once the event loop runs.
        QTRY_COMPARE(Pictures(tab), QStringLiteral("sddh"));
    }
};

QTEST_MAIN(TestTab)
#include "tst_tab.moc"
