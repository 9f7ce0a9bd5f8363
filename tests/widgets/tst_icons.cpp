// The icon set: every picture is in the resources at its size, with a
// twice-as-large @2x copy for scaled screens, on a transparent background,
// and every picture path written in the sources or the style sheet names
// one of them.

#include "app/Resources.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtTest/QtTest>

namespace {

struct IconName
{
    const char* name;
    QStringList states;   // empty: one file without a state suffix
    int size;
};

const QStringList kButton = {"default", "pressed", "hover", "disabled"};
const QStringList kTab = {"default", "selected", "hover"};

const QList<IconName> kIconSet = {
    {"add", kButton, 16},
    {"alert", {}, 24},
    {"chevron-up", {}, 16},
    {"chevron-down", {}, 16},
    {"close", {"default", "pressed", "hover"}, 24},
    {"connect", kButton, 16},
    {"delete", kButton, 16},
    {"deviceslist", kTab, 32},
    {"info", {}, 32},
    {"logo_white", {}, 24},
    {"modbus", kTab, 16},
    {"monitor", kTab, 32},
    {"offline", {}, 32},
    {"online", {}, 32},
    {"read", kButton, 16},
    {"save", kButton, 16},
    {"settings", kTab, 32},
    {"tcpip", kTab, 16},
    {"thermometer", kTab, 32},
};

// File name -> size in pixels.
QMap<QString, int> ExpectedFiles()
{
    QMap<QString, int> files;
    for (const IconName& icon : kIconSet) {
        const QString name = QLatin1String(icon.name);
        if (icon.states.isEmpty())
            files.insert(name + QStringLiteral(".png"), icon.size);
        for (const QString& state : icon.states)
            files.insert(name + '_' + state + QStringLiteral(".png"), icon.size);
    }
    return files;
}

QString SourceDir()
{
    // Given by the build: __FILE__ may be relative to the build folder (a
    // compiler cache rewrites paths), which the test does not run in.
    QDir dir(QString::fromUtf8(CFG_SOURCE_DIR));
    return dir.cd(QStringLiteral("src")) ? dir.absolutePath() : QString();
}

} // namespace

class TestIcons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitResources(); }

    void everyPictureAtItsSize_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("size");
        const QMap<QString, int> files = ExpectedFiles();
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
    }

    void everyPictureAtItsSize()
    {
        QFETCH(QString, file);
        QFETCH(int, size);
        QString twin = file;
        twin.replace(QLatin1String(".png"), QLatin1String("@2x.png"));
        for (const auto& [name, side] : {std::pair(file, size), std::pair(twin, 2 * size)}) {
            const QImage image(QStringLiteral(":/qrc/icons/") + name);
            QVERIFY2(!image.isNull(), qPrintable(name + QStringLiteral(" missing from the resources")));
            QCOMPARE(image.size(), QSize(side, side));
            QVERIFY(image.hasAlphaChannel());
            // Transparent around the glyph, and something drawn.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    opaque += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
            QVERIFY2(opaque >= side, qPrintable(QString::number(opaque)));
        }
    }

    void nothingElseInTheSet()
    {
        const QMap<QString, int> expected = ExpectedFiles();
        QCOMPARE(expected.size(), 48);
        const QStringList present = QDir(QStringLiteral(":/qrc/icons")).entryList(QDir::Files);
        for (QString file : present)
            QVERIFY2(expected.contains(file.replace(QLatin1String("@2x"), QString())), qPrintable(file));
        QCOMPARE(present.size(), 2 * expected.size());
    }

    // The states of one name differ from each other, so a state change is
    // visible.
    void statesDiffer()
    {
        for (const IconName& icon : kIconSet) {
            QList<QImage> images;
            for (const QString& state : icon.states)
                images << QImage(QStringLiteral(":/qrc/icons/%1_%2.png").arg(QLatin1String(icon.name), state));
            for (int i = 0; i < images.size(); ++i)
                for (int j = i + 1; j < images.size(); ++j)
                    QVERIFY2(images[i] != images[j],
                             qPrintable(QStringLiteral("%1: %2 = %3").arg(QLatin1String(icon.name), icon.states[i],
                                                                         icon.states[j])));
        }
    }

    // Every picture path written out in the program's sources and its style
    // sheet must exist, at the size of its name.
    void pathsUsedBySourcesExist()
    {
        const QString src = SourceDir();
        QVERIFY2(!src.isEmpty(), "source tree not found");
        const QRegularExpression pattern(QStringLiteral(":/?qrc/icons/([A-Za-z0-9_.\\-]+)"));
        const QMap<QString, int> expected = ExpectedFiles();
        int found = 0;
        QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qss"),
                              QStringLiteral("*.qml")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            auto matches = pattern.globalMatch(text);
            while (matches.hasNext()) {
                const QString name = matches.next().captured(1);
                const QString where = QDir(src).relativeFilePath(file.fileName()) + QStringLiteral(": ") + name;
                if (name.contains(QLatin1Char('%')))   // composed at run time
                    continue;
                ++found;
                const QImage image(QStringLiteral(":/qrc/icons/") + name);
                QVERIFY2(!image.isNull(), qPrintable(where));
                QVERIFY2(expected.contains(name), qPrintable(where));
                QVERIFY2(image.size() == QSize(expected[name], expected[name]), qPrintable(where));
            }
        }
        // At least the style sheet's chevrons.
        QVERIFY2(found >= 3, qPrintable(QString::number(found)));
    }
};

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
