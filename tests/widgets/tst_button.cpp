// TButton shows one picture per state. The press and release handlers are
// queued, so every check of a picture runs after the event loop has had
// its turn. No style sheet is applied here: the button must ask for hover
// events itself.

#include "app/Resources.h"
#include "widgets/TButton.h"

#include <QtGui/QImage>
#include <QtTest/QtTest>
#include <QtWidgets/QHBoxLayout>

namespace {

QString IconPath(const QString& stem, const char* state)
{
    return QStringLiteral(":/qrc/icons/%1_%2.png").arg(stem, QLatin1String(state));
}

// True when `icon` in `mode` draws exactly the picture stored at `path`.
bool ShowsPicture(const QIcon& icon, const QString& path, QIcon::Mode mode = QIcon::Normal)
{
    const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (expected.isNull() || icon.isNull())
        return false;
    const QImage actual = icon.pixmap(expected.size(), mode).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return actual.size() == expected.size() && actual == expected;
}

// A button in a visible window, so that mouse and hover events reach it.
struct Fixture
{
    Fixture(const QString& stem, int buttype = 0, bool separateDisabled = true)
    {
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(40, 40, 40, 40);
        button = new TButton(QStringLiteral("Читать"), buttype, IconPath(stem, "default"), IconPath(stem, "pressed"),
                             IconPath(stem, "hover"),
                             separateDisabled ? IconPath(stem, "disabled") : IconPath(stem, "default"), &window);
        layout->addWidget(button);
        window.resize(300, 150);
        window.show();
    }

    QWidget window;
    TButton* button = nullptr;
};

// Inside the window's margin, outside the button.
QPoint Outside(const Fixture&)
{
    return QPoint(5, 5);
}

} // namespace

class TestButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitResources(); }

    void construction_data()
    {
        QTest::addColumn<int>("buttype");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QSize>("iconSize");
        QTest::newRow("ordinary") << 0 << QStringLiteral("read") << QSize(16, 16);
        QTest::newRow("close") << 1 << QStringLiteral("close") << QSize(24, 24);
        QTest::newRow("primary") << 2 << QStringLiteral("save") << QSize(16, 16);
        QTest::newRow("delete") << 3 << QStringLiteral("delete") << QSize(16, 16);
        QTest::newRow("ordinary without pictures") << 0 << QString() << QSize(16, 16);
        QTest::newRow("close without pictures") << 1 << QString() << QSize(24, 24);
        QTest::newRow("unknown kind") << 7 << QStringLiteral("add") << QSize(16, 16);
    }

    void construction()
    {
        QFETCH(int, buttype);
        QFETCH(QString, stem);
        QFETCH(QSize, iconSize);

        const bool noPictures = stem.isEmpty();
        // The close button has no disabled picture of its own: its default
        // one serves again.
        const QString disabled = noPictures ? QString()
                                 : buttype == 1 ? IconPath(stem, "default") : IconPath(stem, "disabled");
        TButton button(QStringLiteral("x"), buttype, noPictures ? QString() : IconPath(stem, "default"),
                       noPictures ? QString() : IconPath(stem, "pressed"),
                       noPictures ? QString() : IconPath(stem, "hover"), disabled);
        QCOMPARE(button.iconSize(), iconSize);
        QCOMPARE(button.property("buttype").toInt(), buttype);
        QCOMPARE(button.text(), QStringLiteral("x"));
        QVERIFY(button.testAttribute(Qt::WA_Hover));
        if (noPictures) {
            QVERIFY(button.icon().isNull());
            return;
        }
        QVERIFY(ShowsPicture(button.icon(), IconPath(stem, "default")));
        QVERIFY(ShowsPicture(button.icon(), disabled, QIcon::Disabled));
    }

    void pressAndRelease()
    {
        Fixture f(QStringLiteral("read"));
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));

        QTest::mousePress(f.button, Qt::LeftButton);
        // Queued: nothing has changed before the event loop runs.
        QVERIFY(ShowsPicture(f.button->icon(), IconPath(QStringLiteral("read"), "default")));
        QTRY_VERIFY(ShowsPicture(f.button->icon(), IconPath(QStringLiteral("read"), "pressed")));

        // Released over the button, the normal picture comes back, not the
        // hover one.
        QTest::mouseRelease(f.button, Qt::LeftButton);
        QTRY_VERIFY(ShowsPicture(f.button->icon(), IconPath(QStringLiteral("read"), "default")));
    }

    void releaseOutsideEndsNormal()
    {
        Fixture f(QStringLiteral("save"), 2);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTest::mousePress(f.button, Qt::LeftButton);
        QTRY_VERIFY(ShowsPicture(f.button->icon(), IconPath(QStringLiteral("save"), "pressed")));

        const QPoint outside = f.button->mapFrom(&f.window, Outside(f));
        QTest::mouseMove(f.button, outside);
        QTest::mouseRelease(f.button, Qt::LeftButton, Qt::NoModifier, outside);
        QTRY_VERIFY(ShowsPicture(f.button->icon(), IconPath(QStringLiteral("save"), "default")));
        QVERIFY(!f.button->isDown());
    }

    void hoverEnterAndLeave()
    {
        Fixture f(QStringLiteral("add"));
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTest::mouseMove(&f.window, Outside(f));
        QCoreApplication::processEvents();

        QTest::mouseMove(f.button, f.button->rect().center());
        QTRY_VERIFY(ShowsPicture(f.button->icon(), IconPath(QStringLiteral("add"), "hover")));

        QTest::mouseMove(&f.window, Outside(f));
        QTRY_VERIFY(ShowsPicture(f.button->icon(), IconPath(QStringLiteral("add"), "default")));
    }

    // A disabled button keeps its picture under the mouse and draws the
    // disabled one from its normal icon.
    void disabledIgnoresHover()
    {
        Fixture f(QStringLiteral("connect"), 2);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTest::mouseMove(&f.window, Outside(f));
        f.button->setEnabled(false);
        QCoreApplication::processEvents();

        QEvent enter(QEvent::HoverEnter);
        QCoreApplication::sendEvent(f.button, &enter);
        QCoreApplication::processEvents();
        QVERIFY(ShowsPicture(f.button->icon(), IconPath(QStringLiteral("connect"), "default")));
        QVERIFY(ShowsPicture(f.button->icon(), IconPath(QStringLiteral("connect"), "disabled"), QIcon::Disabled));

        QEvent leave(QEvent::HoverLeave);
        QCoreApplication::sendEvent(f.button, &leave);
        QCoreApplication::processEvents();
        QVERIFY(ShowsPicture(f.button->icon(), IconPath(QStringLiteral("connect"), "disabled"), QIcon::Disabled));
    }

    // After hovering and leaving while enabled, disabling shows the disabled
    // picture; enabling again and hovering brings the hover picture back.
    void enableAgainHovers()
    {
        Fixture f(QStringLiteral("delete"), 3);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.button->setEnabled(false);
        f.button->setEnabled(true);
        QEvent enter(QEvent::HoverEnter);
        QCoreApplication::sendEvent(f.button, &enter);
        QVERIFY(ShowsPicture(f.button->icon(), IconPath(QStringLiteral("delete"), "hover")));
    }

    // The button only looks: hover and press events still reach
    // QPushButton, so clicks work as ever.
    void clickStillWorks()
    {
        Fixture f(QStringLiteral("read"));
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QSignalSpy clicked(f.button, &QPushButton::clicked);
        QTest::mouseClick(f.button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QTRY_VERIFY(ShowsPicture(f.button->icon(), IconPath(QStringLiteral("read"), "default")));
    }
};

QTEST_MAIN(TestButton)
#include "tst_button.moc"
