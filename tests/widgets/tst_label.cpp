// TLabel builds its rich text from fixed markup around the picture and the
// text; the markup is part of the look and must not drift.

#include "app/Resources.h"
#include "widgets/TLabel.h"

#include <QtGui/QImage>
#include <QtTest/QtTest>
#include <QtWidgets/QVBoxLayout>

// Checks that TLabel wraps a picture and a text in exact markup chosen by label type, and that the
// result lays out and paints as meant. The first tests compare the string from text() with literal
// markup, so one changed space or attribute fails them. The later ones put a label in a narrow
// page or grab it to an image, and so depend on layout and on the picture resources that
// initTestCase makes available. Each test builds its own labels, so no widget is shared between
// them.
class TestLabel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitResources(); }

    // Each row gives type, picture path, plain text and the exact markup expected. Types 1 and 3
    // share the padded table, type 2 has the full-width header table, and the values 0, 4 and -1
    // get the floated picture with centred text.
    void setText_data()
    {
        QTest::addColumn<int>("labeltype");
        QTest::addColumn<QString>("iconPath");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
    QTest::newRow("header with logo") << 2 << QStringLiteral(":/qrc/icons/logo_white.png") << QStringLiteral("Подключение")
        << QStringLiteral(R"(<table width="100%" border="0" cellpadding="0" cellspacing="0"><tr><td style="padding-left: 15px; padding-top: 10px; padding-bottom: 10px;"><img src=":/qrc/icons/logo_white.png"></td><td valign="middle" >Подключение</td></tr></table>)");
    // SetText with an empty text still writes the whole table around an empty cell; only the
    // constructor treats an empty text differently.
    QTest::newRow("header, empty text") << 2 << QStringLiteral(":/qrc/icons/logo_white.png") << QStringLiteral("")
        << QStringLiteral(R"(<table width="100%" border="0" cellpadding="0" cellspacing="0"><tr><td style="padding-left: 15px; padding-top: 10px; padding-bottom: 10px;"><img src=":/qrc/icons/logo_white.png"></td><td valign="middle" ></td></tr></table>)");
    QTest::newRow("info with line break") << 1 << QStringLiteral(":/qrc/icons/info.png") << QStringLiteral("Первая строка<br>вторая")
        << QStringLiteral(R"(<table cellpadding="20" cellspacing="0"><td></td><tr><td style="padding-left: 10px; padding-right: 10px;"><img src=":/qrc/icons/info.png"></td><td valign="top">Первая строка<br>вторая</td></tr><td></td></table>)");
    QTest::newRow("error") << 3 << QStringLiteral(":/qrc/icons/alert.png") << QStringLiteral("Порт не найден")
        << QStringLiteral(R"(<table cellpadding="20" cellspacing="0"><td></td><tr><td style="padding-left: 10px; padding-right: 10px;"><img src=":/qrc/icons/alert.png"></td><td valign="top">Порт не найден</td></tr><td></td></table>)");
    QTest::newRow("error, empty text") << 3 << QStringLiteral(":/qrc/icons/alert.png") << QStringLiteral("")
        << QStringLiteral(R"(<table cellpadding="20" cellspacing="0"><td></td><tr><td style="padding-left: 10px; padding-right: 10px;"><img src=":/qrc/icons/alert.png"></td><td valign="top"></td></tr><td></td></table>)");
    QTest::newRow("type 0 floats a small picture") << 0 << QStringLiteral(":/qrc/icons/online.png") << QStringLiteral("Текст")
        << QStringLiteral(R"(<img width=16 src=":/qrc/icons/online.png" style="float: left;"><div align="center">Текст</div>)");
    QTest::newRow("type 4 floats a small picture") << 4 << QStringLiteral(":/qrc/icons/online.png") << QStringLiteral("Текст")
        << QStringLiteral(R"(<img width=16 src=":/qrc/icons/online.png" style="float: left;"><div align="center">Текст</div>)");
    // The text goes into the markup unescaped: "<" and "&" come out as they went in. That is also
    // why the "<br>" of the info row works as a line break, so escaping the text would break that
    // row.
    QTest::newRow("negative type") << -1 << QStringLiteral(":/qrc/icons/online.png") << QStringLiteral("a < b & c")
        << QStringLiteral(R"(<img width=16 src=":/qrc/icons/online.png" style="float: left;"><div align="center">a < b & c</div>)");
    // An empty path does not drop the picture cell; the img tag stays with an empty src.
    QTest::newRow("no picture path") << 1 << QStringLiteral("") << QStringLiteral("Текст")
        << QStringLiteral(R"(<table cellpadding="20" cellspacing="0"><td></td><tr><td style="padding-left: 10px; padding-right: 10px;"><img src=""></td><td valign="top">Текст</td></tr><td></td></table>)");
    }

    void setText()
    {
        QFETCH(int, labeltype);
        QFETCH(QString, iconPath);
        QFETCH(QString, text);
        QFETCH(QString, expected);

        TLabel label(QString(), labeltype, iconPath);
        // Starting from an empty text shows that the markup checked below comes from SetText and
        // not from the constructor.
        QVERIFY(label.text().isEmpty());
        label.SetText(text);
        QCOMPARE(label.text(), expected);
        QCOMPARE(label.textFormat(), Qt::AutoText);
        // With AutoText QLabel decides by this same guess whether to render markup, so a false
        // here would mean the tags appear as plain characters.
        QVERIFY(Qt::mightBeRichText(label.text()));
        QCOMPARE(label.property("labeltype").toInt(), labeltype);

        // A text given to the constructor gets the same markup; an empty
        // one leaves the label empty until SetText.
        TLabel built(text, labeltype, iconPath);
        // QString() and an empty string compare equal, so this checks for no text at all, not for
        // a null string.
        QCOMPARE(built.text(), text.isEmpty() ? QString() : expected);
    }

    void setTextReplacesEarlierText()
    {
        TLabel label(QStringLiteral("first"), TLabel::Error, QStringLiteral(":/qrc/icons/alert.png"));
        label.SetText(QStringLiteral("second"));
        // The angle brackets tie the match to the cell content: the text must stand directly
        // between two tags, as in <td valign="top">second</td>.
        QVERIFY(label.text().contains(QLatin1String(">second<")));
        QVERIFY(!label.text().contains(QLatin1String("first")));
    }

    // Info and error boxes sit in pages of fixed width: a text longer than
    // the page wraps onto more lines instead of running past the edge.
    void longTextWrapsInNarrowPage_data()
    {
        QTest::addColumn<int>("labeltype");
        QTest::addColumn<QString>("iconPath");
        // The column is declared as int and a row's values must match the column types, hence the
        // cast from the enumerator.
        QTest::newRow("info") << int(TLabel::Info) << QStringLiteral(":/qrc/icons/info.png");
        QTest::newRow("error") << int(TLabel::Error) << QStringLiteral(":/qrc/icons/alert.png");
    }

    void longTextWrapsInNarrowPage()
    {
        QFETCH(int, labeltype);
        QFETCH(QString, iconPath);
        const QString text = QStringLiteral(
            "Прибор не ответил на запрос чтения настроек за отведённое время, проверьте подключение "
            "кабеля, скорость обмена и сетевой адрес прибора");
        const int pageWidth = 320;

        QWidget page;
        page.setFixedWidth(pageWidth);
        auto* layout = new QVBoxLayout(&page);
        auto* label = new TLabel(text, labeltype, iconPath, &page);
        layout->addWidget(label);
        page.show();
        // The sizes below are meaningful only after the layout has run, which showing the page
        // brings about.
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        // The label asks for no more width than the page has...
        QVERIFY2(label->minimumSizeHint().width() <= pageWidth,
                 qPrintable(QStringLiteral("needs %1 px").arg(label->minimumSizeHint().width())));
        QVERIFY(label->width() <= pageWidth);
        // ...takes more lines at that width than in a wide page...
        const int oneLine = label->heightForWidth(4000);
        const int wrapped = label->heightForWidth(label->width());
        QVERIFY2(wrapped > oneLine, qPrintable(QStringLiteral("%1 px wrapped, %2 px on one line")
                                                   .arg(wrapped).arg(oneLine)));
        // ...and is given the height those lines need.
        QVERIFY(label->height() >= wrapped);
    }

    // The picture named in the markup is drawn from the resources.
    void pictureIsDrawn()
    {
        const QImage icon(QStringLiteral(":/qrc/icons/info.png"));
        QVERIFY(!icon.isNull());
        // The reference colour is read from the picture itself, so a redrawn icon needs no new
        // constant as long as this point stays opaque and inside the disc.
        const QRgb blue = icon.pixel(6, icon.height() / 2);   // inside the disc, beside the letter
        QVERIFY(qAlpha(blue) == 255);

        TLabel label(QStringLiteral("x"), TLabel::Info, QStringLiteral(":/qrc/icons/info.png"));
        label.resize(300, 120);
        // grab() renders the label without showing it. The label is 300 x 120 px, and RGB32
        // carries no useful alpha, so the comparison below masks alpha off on both sides.
        const QImage shot = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int found = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if ((shot.pixel(x, y) & 0xFFFFFF) == (blue & 0xFFFFFF))
                    ++found;
        // More than 50 exact matches call for a real patch of the picture; a few stray pixels of
        // the same colour do not pass.
        QVERIFY2(found > 50, qPrintable(QStringLiteral("%1 pixels of the picture").arg(found)));
    }
};

QTEST_MAIN(TestLabel)
#include "tst_label.moc"
