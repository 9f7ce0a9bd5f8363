// The application style sheet: it parses without a warning, holds only
// ASCII outside its comments, and really dresses the styled widgets (sizes,
// colours and insets that only its rules give).

#include "app/Resources.h"
#include "widgets/TButton.h"
#include "widgets/TFrame.h"
#include "widgets/TLabel.h"
#include "widgets/TTab.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// Applies the application style sheet to one window filled with styled widgets, then measures what
// the rules did: sizes, content rectangles, palette colours and grabbed pixels. A message handler
// collects style sheet complaints in a global list from before the sheet is set. The tests share
// the window and its widgets, which initTestCase builds and cleanupTestCase deletes. Slots run in
// the order they are declared, and parsesWithoutWarnings has to come before brokenSheetIsNoticed,
// because the latter empties the list.
QStringList g_styleWarnings;
// Set when the catching handler is installed and put back in cleanupTestCase; messages are passed
// on to it in between.
QtMessageHandler g_previousHandler = nullptr;

// Keeps a copy of messages that mention a parse failure or a style sheet, in any letter case, and
// hands each message on whether it was kept or not, so the normal log loses nothing. A message
// such as "Could not parse application stylesheet" matches on both counts but is stored once.
void CatchStyleWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("Could not parse"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("stylesheet"), Qt::CaseInsensitive))
        g_styleWarnings << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// The path start-up opens the sheet with.
const char* const kSheetPath = ":qrc/styles/styles.qss";

// Returns an empty string if the sheet cannot be opened; initTestCase checks for that, so later
// callers can count on having text. It is decoded as UTF-8 because the comments may hold non-ASCII
// characters.
QString Sheet()
{
    QFile file(QString::fromLatin1(kSheetPath));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Builds the four picture paths from one stem: "read" with "hover" gives
// ":/qrc/icons/read_hover.png". An empty stem gives four empty paths, for a button without
// pictures. Type 1 uses its default picture for the disabled state too.
TButton* Button(int buttype, const QString& text, const QString& stem, QWidget* parent)
{
    auto path = [&](const char* state) {
        return stem.isEmpty() ? QString()
                              : QStringLiteral(":/qrc/icons/%1_%2.png").arg(stem, QLatin1String(state));
    };
    return new TButton(text, buttype, path("default"), path("pressed"), path("hover"),
                       path(buttype == 1 ? "default" : "disabled"), parent);
}

// What a widget looks like in its window, where the parent paints around it.
QImage Shot(QWidget* w)
{
    // Grabbing the window and cutting out the widget's rectangle keeps what the parent paints
    // behind transparent margins; labelBoxes needs this to see the white around a box.
    return w->window()->grab(QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size())).toImage();
}

// Takes a point in the widget's own coordinates and masks alpha off. Each call grabs anew, so use
// Shot directly when reading several points.
QRgb Pixel(QWidget* w, QPoint at)
{
    return Shot(w).pixel(at) & 0xFFFFFF;
}

// The rectangle left for icon and text once margins, border and padding are
// taken off, at the button's preferred size.
QRect Contents(QPushButton* b)
{
    // initFrom copies the button's state, but its rectangle is replaced by one of the preferred
    // size, since a layout may have stretched the real button. The style then answers with the
    // sheet's box rules applied: an 8-px margin and a 1-px border put the top left corner at (9,
    // 9).
    QStyleOptionButton option;
    option.initFrom(b);
    option.rect = QRect(QPoint(0, 0), b->sizeHint());
    return b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
}

} // namespace

class TestStyleSheet : public QObject
{
    Q_OBJECT

    QWidget* window = nullptr;
    // These pointers do not own their widgets: each hangs below window through its parents and
    // goes when window is deleted.
    TButton* ordinary = nullptr;
    TButton* closeButton = nullptr;
    TButton* primary = nullptr;
    TButton* remove = nullptr;
    // The same kinds of button as remove and ordinary, but set into table cells, where the sheet's
    // table rules apply as well.
    TButton* tableRemove = nullptr;
    TButton* tableOrdinary = nullptr;
    // A bare QPushButton, which shows what the general rule gives without TButton's properties.
    QPushButton* plain = nullptr;
    TLabel* info = nullptr;
    TLabel* header = nullptr;
    TLabel* error = nullptr;
    TFrame* frame = nullptr;
    TTab* tabs = nullptr;

private slots:
    void initTestCase()
    {
        InitResources();
        // The handler has to be in place before setStyleSheet, or a parse warning raised while the
        // sheet is applied would be missed.
        g_previousHandler = qInstallMessageHandler(CatchStyleWarnings);
        const QString sheet = Sheet();
        // A failure here ends initTestCase at once, and QtTest then runs none of the test
        // functions.
        QVERIFY(!sheet.isEmpty());
        qApp->setStyleSheet(sheet);

        // One of everything the sheet has rules for, shown, so that every
        // rule is parsed and applied.
        window = new QWidget;
        auto* v = new QVBoxLayout(window);
        frame = new TFrame(1, window);
        auto* inFrame = new QVBoxLayout(frame);
        header = new TLabel(QStringLiteral("Заголовок"), TLabel::Header, QStringLiteral(":/qrc/icons/logo_white.png"),
                            frame);
        inFrame->addWidget(header);
        info = new TLabel(QStringLiteral("Справка"), TLabel::Info, QStringLiteral(":/qrc/icons/info.png"), frame);
        inFrame->addWidget(info);
        error = new TLabel(QStringLiteral("Ошибка"), TLabel::Error, QStringLiteral(":/qrc/icons/alert.png"), frame);
        inFrame->addWidget(error);
        inFrame->addWidget(new TLabel(QStringLiteral("Прочее"), 0, QStringLiteral(":/qrc/icons/online.png"), frame));
        v->addWidget(frame);
        v->addWidget(new TFrame(2, window));

        auto* buttons = new QHBoxLayout;
        v->addLayout(buttons);
        ordinary = Button(0, QStringLiteral("Читать"), QStringLiteral("read"), window);
        closeButton = Button(1, QStringLiteral(" "), QStringLiteral("close"), window);
        primary = Button(2, QStringLiteral("Сохранить"), QStringLiteral("save"), window);
        remove = Button(3, QStringLiteral("a rather long text"), QStringLiteral("delete"), window);
        plain = new QPushButton(QStringLiteral("Plain"), window);
        for (QPushButton* b : {static_cast<QPushButton*>(ordinary), static_cast<QPushButton*>(closeButton),
                               static_cast<QPushButton*>(primary), static_cast<QPushButton*>(remove), plain})
            buttons->addWidget(b);
        // No test reads this button; it is here so that the rules for a disabled button are
        // applied and drawn too.
        auto* disabled = Button(2, QStringLiteral("Подключить"), QStringLiteral("connect"), window);
        disabled->setEnabled(false);
        buttons->addWidget(disabled);

        tabs = new TTab(window);
        for (const char* stem : {"thermometer", "monitor", "settings"}) {
            const QString s = QLatin1String(stem);
            tabs->AddTab(new QWidget, s, QIcon(QStringLiteral(":/qrc/icons/%1_default.png").arg(s)),
                         QIcon(QStringLiteral(":/qrc/icons/%1_selected.png").arg(s)),
                         QIcon(QStringLiteral(":/qrc/icons/%1_hover.png").arg(s)));
        }
        // A disabled tab brings the tab bar's disabled state into the picture; tabSizes still
        // measures it with the others.
        tabs->setTabEnabled(2, false);
        v->addWidget(tabs);

        auto* fields = new QHBoxLayout;
        v->addLayout(fields);
        auto* combo = new QComboBox(window);
        combo->addItems({QStringLiteral("COM1"), QStringLiteral("COM2")});
        fields->addWidget(combo);
        fields->addWidget(new QSpinBox(window));
        fields->addWidget(new QDoubleSpinBox(window));
        fields->addWidget(new QLineEdit(window));

        auto* table = new QTableWidget(30, 2, window);
        tableRemove = Button(3, QString(), QStringLiteral("delete"), table);
        table->setCellWidget(0, 1, tableRemove);
        tableOrdinary = Button(0, QStringLiteral("x"), QString(), table);
        table->setCellWidget(1, 1, tableOrdinary);
        // The 60-px rows leave room for the delete button, which takes 42 px in a table with its
        // margin and border.
        table->setRowHeight(0, 60);
        table->setRowHeight(1, 60);
        auto* tree = new QTreeWidget(window);
        tree->setHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
        for (int i = 0; i < 40; ++i)
            new QTreeWidgetItem(tree, {QString::number(i), QString::number(i * i)});
        auto* views = new QHBoxLayout;
        views->addWidget(table);
        views->addWidget(tree);
        v->addLayout(views);

        window->resize(1200, 1000);
        window->show();
        // Sizes and pixels are final only after the window has been shown and pending layout
        // events have run, so the tests rely on both steps here.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();
    }

    void cleanupTestCase()
    {
        // Deletes the widgets first, so that removing the sheet does not restyle them. If
        // initTestCase stopped early, window is still null and delete does nothing. The old
        // handler goes back last, after the sheet has been removed.
        delete window;
        qApp->setStyleSheet(QString());
        qInstallMessageHandler(g_previousHandler);
    }

    void parsesWithoutWarnings()
    {
        // Polish everything once more and draw it, then look at the log.
        window->grab();
        // The list still holds whatever was caught since initTestCase, so this covers the first
        // parse as well as the drawing just done. The messages are joined to show in the failure
        // text.
        QVERIFY2(g_styleWarnings.isEmpty(), qPrintable(g_styleWarnings.join('\n')));
    }

    // The check above must be able to see a broken sheet.
    void brokenSheetIsNoticed()
    {
        // Cleared beforehand so that an older message cannot satisfy the check, and afterwards so
        // that the deliberate one does not linger. The probe's sheet lacks its closing brace.
        g_styleWarnings.clear();
        QWidget probe;
        probe.setStyleSheet(QStringLiteral("QWidget { color: red; "));
        probe.show();
        probe.grab();
        QVERIFY(!g_styleWarnings.isEmpty());
        g_styleWarnings.clear();
    }

    void asciiOutsideComments()
    {
        QString sheet = Sheet();
        sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"),
                                        QRegularExpression::DotMatchesEverythingOption));
        for (QChar c : sheet)
            QVERIFY2(c.unicode() < 128, qPrintable(QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))));
    }

    void pushButtonSizes_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("ordinary") << QStringLiteral("ordinary");
        QTest::newRow("primary") << QStringLiteral("primary");
        QTest::newRow("plain") << QStringLiteral("plain");
    }

    // Reads the size the layout really gave, so 42 px of height and 150 px of width are lower
    // bounds and a stretched button passes. An unknown row name would fall through to the plain
    // button.
    void pushButtonSizes()
    {
        QFETCH(QString, which);
        QPushButton* b = which == QLatin1String("ordinary") ? ordinary
                         : which == QLatin1String("primary") ? static_cast<QPushButton*>(primary)
                                                             : plain;
        QVERIFY2(b->height() >= 42, qPrintable(QString::number(b->height())));
        QVERIFY2(b->width() >= 150, qPrintable(QString::number(b->width())));
    }

    // The close button drops the minimum size of the other buttons.
    void closeButtonHasNoMinimum()
    {
        // Uses the minimum hint instead of the actual size, because the button row may make the
        // button larger than it needs to be.
        QVERIFY2(closeButton->minimumSizeHint().width() < 150,
                 qPrintable(QString::number(closeButton->minimumSizeHint().width())));
        QVERIFY(closeButton->minimumSizeHint().height() < 42);
    }

    // The delete button keeps its 32 x 32 square whatever its text, also in
    // a table, where the table rule adds its margins around it.
    void deleteButtonIsSquare()
    {
        // The content starts behind a 1-px border, and 1 + 32 + 1 gives the outer 34 px. In the
        // table an 8-px margin comes on top and left only: the content starts at 8 + 1 = 9 and the
        // outer size is 8 + 1 + 32 + 1 = 42. The long text of remove must not widen it.
        QCOMPARE(Contents(remove), QRect(1, 1, 32, 32));
        QCOMPARE(remove->size(), QSize(34, 34));
        QCOMPARE(Contents(tableRemove), QRect(9, 9, 32, 32));
        QCOMPARE(tableRemove->size(), QSize(42, 42));
    }

    // A push button in a table gets the smaller table rule: 32 px high
    // inside 8-px top and left margins.
    void tableButtonRule()
    {
        // 9 is the 8-px margin plus the 1-px border. The same type of button outside a table
        // starts at 1 and is 42 px high inside, so the last two checks show that the table rule
        // stays within the table.
        QCOMPARE(Contents(tableOrdinary).top(), 9);
        QCOMPARE(Contents(tableOrdinary).left(), 9);
        QCOMPARE(Contents(tableOrdinary).height(), 32);
        QCOMPARE(Contents(ordinary).top(), 1);
        QCOMPARE(Contents(ordinary).height(), 42);
    }

    // Property selectors: each kind of button gets its own text colour.
    void buttonColours_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("colour");
        QTest::newRow("ordinary") << QStringLiteral("ordinary") << QStringLiteral("#606060");
        QTest::newRow("primary") << QStringLiteral("primary") << QStringLiteral("#ffffff");
        QTest::newRow("delete") << QStringLiteral("delete") << QStringLiteral("#b71c1c");
        QTest::newRow("plain") << QStringLiteral("plain") << QStringLiteral("#2c2c2c");
    }

    void buttonColours()
    {
        QFETCH(QString, which);
        QFETCH(QString, colour);
        QPushButton* b = which == QLatin1String("ordinary") ? static_cast<QPushButton*>(ordinary)
                         : which == QLatin1String("primary") ? static_cast<QPushButton*>(primary)
                         : which == QLatin1String("delete")  ? static_cast<QPushButton*>(remove)
                                                             : plain;
        // The sheet's text colour ends up in the palette of the polished button, so it can be
        // compared exactly, without picking pixels out of smoothed letters. name() gives
        // lower-case "#rrggbb", and the rows must be written that way.
        QCOMPARE(b->palette().color(QPalette::ButtonText).name(), colour);
    }

    void tabSizes()
    {
        QTabBar* bar = tabs->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            QVERIFY2(bar->tabRect(i).width() >= 150, qPrintable(QString::number(bar->tabRect(i).width())));
            QVERIFY2(bar->tabRect(i).height() >= 38, qPrintable(QString::number(bar->tabRect(i).height())));
        }
    }

    // Info and error boxes are inset 80 px at the sides and 10 px at top
    // and bottom; inside they carry their own background.
    void labelBoxes_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("inside");
        QTest::newRow("info") << QStringLiteral("info") << QStringLiteral("#eff6ff");
        QTest::newRow("error") << QStringLiteral("error") << QStringLiteral("#ffecec");
    }

    void labelBoxes()
    {
        QFETCH(QString, which);
        QFETCH(QString, inside);
        TLabel* label = which == QLatin1String("info") ? info : error;
        const QImage shot = Shot(label);
        const int midY = shot.height() / 2;
        // 40 px from either side lies inside the 80-px inset, and 5 px from top or bottom inside
        // the 10-px one, so these four points show the white behind the box.
        QCOMPARE(QColor(shot.pixel(40, midY)).name(), QStringLiteral("#ffffff"));
        QCOMPARE(QColor(shot.pixel(shot.width() - 40, midY)).name(), QStringLiteral("#ffffff"));
        QCOMPARE(QColor(shot.pixel(shot.width() / 2, 5)).name(), QStringLiteral("#ffffff"));
        QCOMPARE(QColor(shot.pixel(shot.width() / 2, shot.height() - 5)).name(), QStringLiteral("#ffffff"));
        // 90 px from the right is past the 80-px inset and the border, and so inside the box. The
        // right side is used because the picture and the short text stand at the left.
        QCOMPARE(QColor(shot.pixel(shot.width() - 90, midY)).name(), inside);
        QCOMPARE(label->contentsMargins().left(), 81);   // the margin and the border
    }

    void headerIsBoldOnBlue()
    {
        QVERIFY(header->font().bold());
        // Two pixels from the right edge at mid-height is clear of the logo and the text. The
        // bounds accept a range of strong blues, not one exact shade.
        const QColor right = QColor(Pixel(header, QPoint(header->width() - 2, header->height() / 2)));
        QVERIFY2(right.blue() > 200 && right.red() < 80, qPrintable(right.name()));
        QCOMPARE(header->palette().color(QPalette::WindowText).name(), QStringLiteral("#ffffff"));
    }

    void frameHasItsBorder()
    {
        // The leftmost column at mid-height is on the border itself and away from the corners.
        const QColor edge = QColor(Pixel(frame, QPoint(0, frame->height() / 2)));
        QCOMPARE(edge.name(), QStringLiteral("#e0e0e0"));
    }
};

QTEST_MAIN(TestStyleSheet)
#include "tst_stylesheet.moc"
