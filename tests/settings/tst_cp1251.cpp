/*
 * Checks the Windows-1251 converters against two kinds of reference: iconv over whole ranges of
 * bytes and characters, and tables of hand-written bytes. Text goes in as QString or UTF-8 and
 * comes back as bytes, then the bytes are decoded again, so both directions meet the same
 * expectations. The later tests cover fixed-width fields, where text may fill the field without a
 * terminator and nothing outside the width may be read or written. Output buffers are pre-filled
 * with a non-zero byte, so a missing terminator shows up as stray characters.
 */
#include <QtTest>

#include <iconv.h>

#include <cstring>
#include <memory>

#include "settings/Cp1251.h"

namespace {

// glibc's converter serves as the independent reference; an empty result
// with ok == false means it rejects the input.
QByteArray Iconv(const char* to, const char* from, const QByteArray& input, bool* ok)
{
    // iconv_open takes the target encoding before the source and signals failure with (iconv_t)-1,
    // not with null.
    iconv_t cd = iconv_open(to, from);
    // A failed open looks like rejected input to the caller. everyByteDecodesAsIconv would then
    // stop at b = 1, because it accepts a rejection for 0x98 only.
    if (cd == iconv_t(-1)) {
        *ok = false;
        return QByteArray();
    }
    // iconv wants a non-const input pointer and moves it forward, so it works on a copy and leaves
    // the caller's array alone.
    QByteArray in = input;
    QByteArray out(input.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    *ok = rc != size_t(-1) && inLeft == 0;
    // iconv lowers outLeft by what it wrote. One input byte gives an 8-byte buffer; the euro sign
    // takes 3 bytes, leaves 5, and 8 - 5 = 3 bytes are kept.
    out.truncate(int(out.size() - int(outLeft)));
    return *ok ? out : QByteArray();
}

QByteArray ToCp1251(const QString& text)
{
    // The caller owns the returned array and must free it with delete[]. QByteArray copies it up
    // to the first NUL before the pointer goes out of scope.
    std::unique_ptr<char[]> bytes(StringToCp1251(text));
    return QByteArray(bytes.get());
}

QByteArray Utf8FromCp1251(const QByteArray& bytes)
{
    // A Windows-1251 character needs at most three bytes in UTF-8, as the euro sign does, plus one
    // for the NUL. If the converter wrote no NUL, the 0x7f filler would appear in the result.
    QByteArray out(bytes.size() * 3 + 1, '\x7f');
    Cp1251ToUtf8(out.data(), bytes.constData());
    return QByteArray(out.constData());
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills the table for its namesake,
// which then runs once per row.
class TestCp1251 : public QObject
{
    Q_OBJECT

private slots:
    void everyByteDecodesAsIconv();
    void everyCharacterEncodesAsIconv();
    void knownCharacters_data();
    void knownCharacters();
    void texts_data();
    void texts();
    void roundTripOfAllBytes();
    void stopsAtFirstUnmappableCharacter_data();
    void stopsAtFirstUnmappableCharacter();
    void undefinedByteIsDropped();
    void emptyTexts();
    void fullFieldIsReadWithinItsWidth();
    void fieldReadStopsAtNul();
    void storeIntoField_data();
    void storeIntoField();
};

void TestCp1251::everyByteDecodesAsIconv()
{
    // The loop starts at 1 because a zero byte is the terminator and could not be told from empty
    // text.
    for (int b = 1; b <= 0xFF; ++b) {
        const QByteArray byte(1, char(b));
        bool ok = false;
        const QByteArray expected = Iconv("UTF-8", "CP1251", byte, &ok);
        const QByteArray actual = Utf8FromCp1251(byte);
        if (!ok) {
            // Only 0x98 has no character; it is dropped.
            QCOMPARE(b, 0x98);
            QVERIFY(actual.isEmpty());
            continue;
        }
        QVERIFY2(actual == expected, qPrintable(QStringLiteral("byte 0x%1: %2 instead of %3")
                                                    .arg(b, 2, 16, QLatin1Char('0'))
                                                    .arg(QString::fromLatin1(actual.toHex()))
                                                    .arg(QString::fromLatin1(expected.toHex()))));
        QCOMPARE(Cp1251ToString(byte.constData()), QString::fromUtf8(expected));
    }
}

void TestCp1251::everyCharacterEncodesAsIconv()
{
    // Every character of the Basic Multilingual Plane: those with a
    // Windows-1251 byte get exactly iconv's byte, the others are refused.
    int mapped = 0;
    for (uint c = 1; c <= 0xFFFF; ++c) {
        // Surrogate code units are not characters on their own and have no valid UTF-8 form, so
        // there is nothing to compare for them.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString text{QChar(char16_t(c))};
        bool ok = false;
        const QByteArray expected = Iconv("CP1251", "UTF-8", text.toUtf8(), &ok);
        // Room for one byte and its NUL. The filler proves that the converter terminates the
        // buffer in both outcomes: after the byte on success, at index 0 on refusal.
        char out[2] = {'\x55', '\x55'};
        const bool converted = Utf8ToCp1251(out, text.toUtf8().constData());
        QVERIFY2(converted == ok, qPrintable(QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0'))));
        if (ok) {
            ++mapped;
            QVERIFY2(QByteArray(out) == expected,
                     qPrintable(QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0'))));
            QCOMPARE(ToCp1251(text), expected);
        } else {
            QCOMPARE(out[0], '\0');
            QVERIFY(ToCp1251(text).isEmpty());
        }
    }
    // Without this count the loop would also pass if both sides refused everything, for example
    // because iconv could not be opened.
    QCOMPARE(mapped, 254); // 0x01..0xFF without 0x98
}

void TestCp1251::knownCharacters_data()
{
    QTest::addColumn<uint>("codePoint");
    QTest::addColumn<int>("byte");
    // The u suffix matters: the streamed value must have exactly the column's type, which is uint
    // here.
    QTest::newRow("euro sign") << 0x20ACu << 0x88;
    QTest::newRow("capital dje") << 0x0402u << 0x80;
    QTest::newRow("capital gje") << 0x0403u << 0x81;
    // The basic letters form one run: 0x0410 to 0x044F maps to 0xC0 to 0xFF, both 64 long. The
    // letter io lies outside it and has rows of its own.
    QTest::newRow("capital a") << 0x0410u << 0xC0;
    QTest::newRow("small ya") << 0x044Fu << 0xFF;
    QTest::newRow("small io") << 0x0451u << 0xB8;
    QTest::newRow("capital io") << 0x0401u << 0xA8;
    QTest::newRow("no-break space") << 0x00A0u << 0xA0;
    QTest::newRow("left angle quote") << 0x00ABu << 0xAB;
    QTest::newRow("right angle quote") << 0x00BBu << 0xBB;
    QTest::newRow("numero sign") << 0x2116u << 0xB9;
    QTest::newRow("trade mark") << 0x2122u << 0x99;
    QTest::newRow("small ghe with upturn") << 0x0491u << 0xB4;
    QTest::newRow("en dash") << 0x2013u << 0x96;
}

void TestCp1251::knownCharacters()
{
    QFETCH(uint, codePoint);
    QFETCH(int, byte);
    const QString text{QChar(char16_t(codePoint))};
    QCOMPARE(ToCp1251(text), QByteArray(1, char(byte)));
    const char field[2] = {char(byte), '\0'};
    QCOMPARE(Cp1251ToString(field), text);
}

void TestCp1251::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("name with numero") << QString::fromUtf8("Ёлка №5") << QByteArray::fromHex("a8ebeae020b935");
    QTest::newRow("ascii") << QStringLiteral("pool.ntp.org") << QByteArray("pool.ntp.org");
    QTest::newRow("mixed") << QString::fromUtf8("Датчик-1 «склад»")
                           << QByteArray::fromHex("c4e0f2f7e8ea2d3120abf1eaebe0e4bb");
}

void TestCp1251::texts()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToCp1251(text), bytes);
    QCOMPARE(Cp1251ToString(bytes.constData()), text);
    QCOMPARE(Cp1251ToString(bytes.constData(), int(bytes.size())), text);
}

void TestCp1251::roundTripOfAllBytes()
{
    // Every byte but NUL and 0x98, in two orders, survives reading and storing.
    QByteArray forward;
    for (int b = 1; b <= 0xFF; ++b) {
        if (b != 0x98)
            forward.append(char(b));
    }
    QByteArray backward = forward;
    std::reverse(backward.begin(), backward.end());
    for (const QByteArray& bytes : {forward, backward}) {
        const QString text = Cp1251ToString(bytes.constData());
        // Each byte becomes one UTF-16 unit, so 254 bytes must give 254 units; a dropped byte is
        // caught here before the contents are compared.
        QCOMPARE(text.size(), bytes.size());
        QCOMPARE(ToCp1251(text), bytes);
    }
}

void TestCp1251::stopsAtFirstUnmappableCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("e acute") << QString::fromUtf8("abécd") << QByteArray("ab");
    QTest::newRow("beyond the BMP") << QString::fromUtf8("a\U0001F600b") << QByteArray("a");
    // U+0085 has no Windows-1251 byte, although the byte 0x85 itself is in use for another
    // character. Passing the code point through unchanged would be wrong.
    QTest::newRow("C1 control") << (QStringLiteral("xy") + QChar(0x85) + QStringLiteral("z")) << QByteArray("xy");
    QTest::newRow("first character") << QString::fromUtf8("éок") << QByteArray();
    QTest::newRow("cyrillic then chinese") << QString::fromUtf8("Жук中") << QByteArray("\xc6\xf3\xea");
}

void TestCp1251::stopsAtFirstUnmappableCharacter()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, stored);
    const QByteArray utf8 = text.toUtf8();
    // One byte per UTF-16 unit plus the NUL is enough. "a", the emoji's surrogate pair and "b"
    // make 4 units, so 5 bytes.
    QByteArray out(text.size() + 1, '\x55');
    // A false result does not mean an empty buffer: the part before the refused character is
    // stored and terminated.
    QVERIFY(!Utf8ToCp1251(out.data(), utf8.constData()));
    QCOMPARE(QByteArray(out.constData()), stored);
    QCOMPARE(ToCp1251(text), stored);
}

void TestCp1251::undefinedByteIsDropped()
{
    const char field[] = "\x41\x98\x42";
    QCOMPARE(Cp1251ToString(field), QStringLiteral("AB"));
    // The width counts bytes read, not characters produced: three bytes go in and two characters
    // come out. Decoding skips the bad byte and goes on, while encoding stops at the first bad
    // character.
    QCOMPARE(Cp1251ToString(field, 3), QStringLiteral("AB"));
}

void TestCp1251::emptyTexts()
{
    // Even a null QString yields an allocated array holding just the NUL, so the result can be
    // used as a C string without a null check.
    std::unique_ptr<char[]> bytes(StringToCp1251(QString()));
    QVERIFY(bytes);
    QCOMPARE(bytes[0], '\0');
    QVERIFY(Cp1251ToString("").isEmpty());
    const char field[4] = {};
    QVERIFY(Cp1251FieldToString(field).isEmpty());
    QVERIFY(Cp1251ToString(nullptr).isEmpty());
}

void TestCp1251::fullFieldIsReadWithinItsWidth()
{
    // A heap field of exactly its width with no NUL: reading past its end
    // is caught by the address sanitizer and by the text length here.
    const int width = 32;
    std::unique_ptr<char[]> field(new char[width]);
    std::memset(field.get(), '\xC6', width); // capital zhe
    const QString text = Cp1251ToString(field.get(), width);
    QCOMPARE(text, QString(width, QChar(0x0416)));

    // The two char arrays lie next to each other, so reading past a full name would give
    // "ABCDEFGHtail".
    struct
    {
        char name[8];
        char next[8];
    } record;
    std::memcpy(record.name, "ABCDEFGH", 8);
    // Four letters, three written NULs and the literal's own terminator make exactly the 8 bytes
    // copied.
    std::memcpy(record.next, "tail\0\0\0", 8);
    QCOMPARE(Cp1251FieldToString(record.name), QStringLiteral("ABCDEFGH"));
    QCOMPARE(Cp1251ToString(record.name, 8), QStringLiteral("ABCDEFGH"));
}

void TestCp1251::fieldReadStopsAtNul()
{
    const char field[8] = {'a', 'b', '\0', 'c', 'd', 'e', 'f', 'g'};
    QCOMPARE(Cp1251FieldToString(field), QStringLiteral("ab"));
    // Whichever comes first ends the text, the NUL or the width: here width 1 cuts before the NUL
    // at index 2.
    QCOMPARE(Cp1251ToString(field, 1), QStringLiteral("a"));
    QVERIFY(Cp1251ToString(field, 0).isEmpty());
}

void TestCp1251::storeIntoField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("shown");
    QTest::newRow("fits") << QString::fromUtf8("Склад") << 8 << QByteArray::fromHex("d1eaebe0e4000000")
                          << QString::fromUtf8("Склад");
    // The explicit length 6 is needed because QByteArray would otherwise stop at the first NUL and
    // lose the padding.
    QTest::newRow("unmappable cut") << QString::fromUtf8("abé") << 6 << QByteArray("ab\0\0\0\0", 6)
                                    << QStringLiteral("ab");
    // A text that fills the field leaves no room for a NUL, so readers of the field must pass its
    // width.
    QTest::newRow("longer than field") << QStringLiteral("abcdefgh") << 4 << QByteArray("abcd")
                                       << QStringLiteral("abcd");
    QTest::newRow("empty clears") << QString() << 4 << QByteArray(4, '\0') << QString();
}

void TestCp1251::storeIntoField()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QByteArray, field);
    QFETCH(QString, shown);
    // The field is followed by a guard that must stay untouched.
    QByteArray memory(width + 4, '\x5A');
    // The return value is the text as stored, after cutting, not the text asked for.
    QCOMPARE(StoreCp1251Field(text, memory.data(), width), shown);
    QCOMPARE(memory.left(width), field);
    QCOMPARE(memory.mid(width), QByteArray(4, '\x5A'));
}

// No application object is created, since the conversions need neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestCp1251)
#include "tst_cp1251.moc"
