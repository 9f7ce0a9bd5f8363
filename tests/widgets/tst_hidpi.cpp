// On a screen scaled to 200 % the pictures come from their @2x copies, so
// buttons, tabs and labels stay sharp.

#include "app/Resources.h"
#include "widgets/TButton.h"

#include <QtGui/QImage>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

// Pixels only: the scale a picture is tagged with does not matter here.
static QImage Pixels(QImage image)
{
    // QCOMPARE on images also looks at the format, so both sides are brought to one before they
    // are compared.
    image = image.convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    return image;
}

class TestHiDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InitResources();
        // When this check fails, Qt Test runs none of the test functions, so no picture is
        // compared at another scale.
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
    }

    void largeCopies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("drawn");   // the file whose pixels are shown
        QTest::newRow("button") << QStringLiteral("read_default") << 16 << QStringLiteral("read_default@2x");
        QTest::newRow("close button") << QStringLiteral("close_hover") << 24 << QStringLiteral("close_hover@2x");
        QTest::newRow("tab") << QStringLiteral("modbus_selected") << 16 << QStringLiteral("modbus_selected@2x");
    }

    void largeCopies()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(QString, drawn);
        const QIcon icon(QStringLiteral(":/qrc/icons/%1.png").arg(name));
        const QPixmap pixmap = icon.pixmap(QSize(size, size));
        // The size asked for is in device-independent pixels: at scale 2 a request for 16 must
        // give 32 by 32 pixels, and 24 must give 48 by 48.
        QCOMPARE(pixmap.size(), QSize(2 * size, 2 * size));
        const QImage expected(QStringLiteral(":/qrc/icons/%1.png").arg(drawn));
        QCOMPARE(Pixels(pixmap.toImage()), Pixels(expected));
    }

    void buttonPicturesIncludingDisabled()
    {
        // The button is given only the plain file names; the larger copies have to be found
        // through the icon.
        TButton button(QStringLiteral("x"), TButton::Default, QStringLiteral(":/qrc/icons/add_default.png"),
                       QStringLiteral(":/qrc/icons/add_pressed.png"), QStringLiteral(":/qrc/icons/add_hover.png"),
                       QStringLiteral(":/qrc/icons/add_disabled.png"));
        const QImage normal(QStringLiteral(":/qrc/icons/add_default@2x.png"));
        const QImage disabled(QStringLiteral(":/qrc/icons/add_disabled@2x.png"));
        QCOMPARE(Pixels(button.icon().pixmap(QSize(16, 16)).toImage()), Pixels(normal));
        // The disabled mode must draw its own file, not a greyed version of the normal picture
        // that Qt would derive by itself.
        QCOMPARE(Pixels(button.icon().pixmap(QSize(16, 16), QIcon::Disabled).toImage()), Pixels(disabled));
    }
};

int main(int argc, char** argv)
{
    // Qt reads the scale factor while the application object is constructed, so it has to be in
    // the environment before that. This is why the test has its own main instead of QTEST_MAIN,
    // which would construct the application first.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestHiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hidpi.moc"
