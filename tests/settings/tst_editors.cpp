/*
 * Tests the settings editors: spin boxes for numbers, durations and UTC offsets, a one-line text
 * edit with a length limit, a macro highlighter and a MAC address field. Text conversions and
 * validators are called directly with tables, while focus, selection and key handling are driven
 * by events sent to real widgets. Typed text passes the validator first and is then parsed into a
 * value, so the tables for these two steps have to agree: what validates as acceptable must parse
 * to a value the editor can hold. The MAC tests rest on a fixed 17-character layout in which keys
 * overwrite digits and never change the length.
 */
#include <QtTest>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

#include "settings/editors/MyHighlighter.h"
#include "settings/editors/TDoubleSpinBox.h"
#include "settings/editors/TDurationSpinBox.h"
#include "settings/editors/TMacEditor.h"
#include "settings/editors/TSingleLineTextEdit.h"
#include "settings/editors/TSpinBox.h"
#include "settings/editors/TTimeOffsetSpinbox.h"

namespace {

// Opens the protected conversions for the tables below.
class DurationProbe : public TDurationSpinBox
{
public:
    using TDurationSpinBox::textFromValue;
    using TDurationSpinBox::valueFromText;
};

// Only parsing needs opening up here; the opposite direction is reachable through the public
// static OffsetToText.
class OffsetProbe : public TTimeOffsetSpinbox
{
public:
    using TTimeOffsetSpinbox::valueFromText;
};

// The spin box's own accessor for its line edit is protected, so the child is looked up by type.
// The result is null if there is none.
QLineEdit* EditOf(QWidget* spinBox)
{
    return spinBox->findChild<QLineEdit*>();
}

void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // sendEvent delivers the event at once and does not take ownership, so it can live on the
    // stack. The target needs neither focus nor a visible window.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
}

// One MAC-editor key of a table: a single printable character is typed as
// itself; names stand for the other keys.
void SendMacKey(QWidget* target, const QString& token)
{
    // The names are compared before the fallback, which uses only the first character. For Latin
    // letters and digits the upper-case code equals Qt's key code, so "a" is sent as Key_A with
    // the text "a". A token must not be empty.
    if (token == QLatin1String("BS"))
        SendKey(target, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    else if (token == QLatin1String("DEL"))
        SendKey(target, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    else if (token == QLatin1String("LEFT"))
        SendKey(target, Qt::Key_Left, Qt::NoModifier, QString());
    else if (token == QLatin1String("END"))
        SendKey(target, Qt::Key_End, Qt::NoModifier, QString());
    else if (token == QLatin1String("RET"))
        SendKey(target, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    else if (token == QLatin1String("CTRL+X"))
        SendKey(target, Qt::Key_X, Qt::ControlModifier, QString(QChar(0x18)));
    else if (token == QLatin1String("CTRL+V"))
        SendKey(target, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
    else
        SendKey(target, token.at(0).toUpper().unicode(), Qt::NoModifier, token);
}

// Colour codes per character of a highlighted line: g dark green,
// m magenta, b blue, '.' none.
QString ColoursOf(const QTextBlock& block)
{
    QString codes(block.text().size(), QLatin1Char('.'));
    // A syntax highlighter stores its colours as extra formats in the block's layout, not in the
    // document's character formats, so they are read from there.
    const auto formats = block.layout()->formats();
    for (const QTextLayout::FormatRange& range : formats) {
        if (!range.format.hasProperty(QTextFormat::ForegroundBrush))
            continue;
        const QColor colour = range.format.foreground().color();
        // A foreground colour outside the three known ones becomes '?', which no expected string
        // contains, so the comparison fails.
        QChar code = QLatin1Char('?');
        if (colour == QColor(Qt::darkGreen))
            code = QLatin1Char('g');
        else if (colour == QColor(Qt::magenta))
            code = QLatin1Char('m');
        else if (colour == QColor(Qt::blue))
            code = QLatin1Char('b');
        // The range is clipped to the text, and where ranges overlap the later one wins.
        for (int i = range.start; i < range.start + range.length && i < codes.size(); ++i)
            codes[i] = code;
    }
    return codes;
}

} // namespace

class TestEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void spinBoxesLeaveTextUnselected_data();
    void spinBoxesLeaveTextUnselected();

    void durationTexts_data();
    void durationTexts();
    void durationParsing_data();
    void durationParsing();
    void durationValidation_data();
    void durationValidation();
    void durationTypedBeyondRangeClamps();

    void offsetConstruction();
    void offsetTexts_data();
    void offsetTexts();
    void offsetParsing_data();
    void offsetParsing();
    void offsetValidation_data();
    void offsetValidation();
    void offsetSteps_data();
    void offsetSteps();
    void offsetNegativeHalfHourCannotBeTyped();
    void offsetArrowsMoveFocus();

    void singleLineLimits_data();
    void singleLineLimits();
    void singleLineTypingStopsAtLimit();
    void singleLineIgnoresEnter_data();
    void singleLineIgnoresEnter();
    void singleLineSetup();

    void highlighterFormats_data();
    void highlighterFormats();

    void macToText_data();
    void macToText();
    void textToMac_data();
    void textToMac();
    void macKeys_data();
    void macKeys();
    void macSetText();
    void macValidator_data();
    void macValidator();
    void macFocusOutFinishesEditing();
};

void TestEditors::initTestCase()
{
    // Fixes number formatting, so the results do not depend on the machine's locale, for example
    // on a decimal comma.
    QLocale::setDefault(QLocale::c());
}

void TestEditors::spinBoxesLeaveTextUnselected_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("step");
    // Each kind of box gets two rows, one only shown and one also stepped, because the selection
    // can appear at either moment.
    for (const char* kind : {"int", "double", "duration", "offset"}) {
        QTest::addRow("%s shown", kind) << QString::fromLatin1(kind) << false;
        QTest::addRow("%s stepped", kind) << QString::fromLatin1(kind) << true;
    }
}

void TestEditors::spinBoxesLeaveTextUnselected()
{
    QFETCH(QString, kind);
    QFETCH(bool, step);

    // Held by the common base class, whose destructor is virtual. Each branch sets up the concrete
    // type first, since the range and value setters are not part of the base.
    std::unique_ptr<QAbstractSpinBox> box;
    if (kind == QLatin1String("int")) {
        auto* b = new TSpinBox;
        b->setRange(0, 10000);
        b->setValue(1234);
        box.reset(b);
    } else if (kind == QLatin1String("double")) {
        auto* b = new TDoubleSpinBox;
        b->setRange(-40.0, 70.0);
        b->setDecimals(1);
        b->setValue(21.5);
        box.reset(b);
    } else if (kind == QLatin1String("duration")) {
        auto* b = new TDurationSpinBox;
        b->setMaximum(120);
        b->setValue(15);
        box.reset(b);
    } else {
        auto* b = new TTimeOffsetSpinbox;
        b->setValue(420);
        box.reset(b);
    }
    QLineEdit* edit = EditOf(box.get());
    QVERIFY(edit);

    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    if (step) {
        // Lets the effects of showing settle first, so that a late deselection from the show
        // cannot be taken for the one after the step.
        QTRY_VERIFY(!edit->hasSelectedText());
        // The toolkit selects the whole text after a step; the editor undoes it.
        edit->selectAll();
        box->stepBy(1);
    }
    // QTRY_ checks repeat while the event loop runs, so a deselection that is only queued by the
    // editor still counts.
    QTRY_VERIFY(!edit->hasSelectedText());
    QTRY_COMPARE(edit->cursorPosition(), int(edit->text().size()));
    // An empty text would have no selection and its cursor at the end in any case, so the checks
    // above mean something only with real text.
    QVERIFY(edit->text().size() > 1);
}

void TestEditors::durationTexts_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // Zero is not shown as a number: it stands for "do not check" and has a text of its own.
    QTest::newRow("0") << 0 << QString::fromUtf8("Не проверять");
    QTest::newRow("1") << 1 << QString::fromUtf8("1 мин.");
    QTest::newRow("15") << 15 << QString::fromUtf8("15 мин.");
    QTest::newRow("120") << 120 << QString::fromUtf8("120 мин.");
}

void TestEditors::durationTexts()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    DurationProbe box;
    // A plain QSpinBox stops at 99, so the row with 120 needs a higher maximum.
    box.setMaximum(120);
    QCOMPARE(box.minimum(), 0);
    box.setValue(value);
    QCOMPARE(box.text(), text);
    // text() would include a separate prefix or suffix of the box. Equal results show that the
    // unit is part of textFromValue itself.
    QCOMPARE(box.textFromValue(value), text);
}

void TestEditors::durationParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("no check") << QString::fromUtf8("Не проверять") << 0;
    QTest::newRow("no check upper case") << QString::fromUtf8("НЕ ПРОВЕРЯТЬ") << 0;
    // The phrase is found regardless of case, surrounding spaces and words before it.
    QTest::newRow("no check in a sentence") << QString::fromUtf8("  пока не проверять ") << 0;
    QTest::newRow("ne") << QString::fromUtf8("Не") << 0;
    QTest::newRow("number") << QStringLiteral("15") << 15;
    QTest::newRow("number and stop") << QStringLiteral("15.") << 15;
    QTest::newRow("number and unit") << QString::fromUtf8("15мин.") << 15;
    QTest::newRow("number, space, unit") << QString::fromUtf8(" 15 мин. ") << 15;
    QTest::newRow("maximum") << QString::fromUtf8("120 мин.") << 120;
    // Parsing clamps to the maximum of the box by itself, without help from the validator.
    QTest::newRow("above maximum") << QStringLiteral("500") << 120;
    // This number does not fit an int, and a failed conversion usually yields 0, which here would
    // mean "do not check". Too large must become the maximum instead.
    QTest::newRow("beyond int") << QStringLiteral("99999999999") << 120;
    // 4294967296 is 2 to the power of 32, so its low 32 bits are zero. A conversion that wraps
    // would silently give 0 rather than 120.
    QTest::newRow("beyond int with unit") << QString::fromUtf8("4294967296 мин.") << 120;
    QTest::newRow("no digits") << QStringLiteral("abc") << 0;
    QTest::newRow("empty") << QString() << 0;
    // A negative number becomes 0; the minus sign is not just skipped, which would give 5.
    QTest::newRow("negative") << QStringLiteral("-5") << 0;
}

void TestEditors::durationParsing()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    DurationProbe box;
    box.setMaximum(120);
    QCOMPARE(box.valueFromText(text), value);
}

void TestEditors::durationValidation_data()
{
    QTest::addColumn<QString>("text");
    // States are stored as int, so the enum needs no registration as a column type.
    QTest::addColumn<int>("state");
    QTest::newRow("number") << QStringLiteral("15") << int(QValidator::Acceptable);
    QTest::newRow("number and unit") << QString::fromUtf8("15 мин.") << int(QValidator::Acceptable);
    QTest::newRow("number and unit, no stop") << QString::fromUtf8("15мин") << int(QValidator::Acceptable);
    QTest::newRow("no check") << QString::fromUtf8("Не проверять") << int(QValidator::Acceptable);
    // One or two letters of the phrase are already acceptable and, as the parsing table shows for
    // two letters, mean 0. A longer unfinished piece such as "Не пров" is only intermediate.
    QTest::newRow("H") << QString::fromUtf8("Н") << int(QValidator::Acceptable);
    QTest::newRow("ne") << QString::fromUtf8("не") << int(QValidator::Acceptable);
    // Intermediate lets typing go on without the text being a finished value. Invalid would make
    // the field refuse the keystroke.
    QTest::newRow("partial unit") << QString::fromUtf8("15 ми") << int(QValidator::Intermediate);
    QTest::newRow("partial no check") << QString::fromUtf8("Не пров") << int(QValidator::Intermediate);
    QTest::newRow("letters") << QStringLiteral("x") << int(QValidator::Invalid);
    QTest::newRow("trailing junk") << QString::fromUtf8("15 мин.x") << int(QValidator::Invalid);
    QTest::newRow("minus") << QStringLiteral("-5") << int(QValidator::Invalid);
}

void TestEditors::durationValidation()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    TDurationSpinBox box;
    box.setMaximum(120);
    // validate takes the position by reference and may move it, so it needs a variable.
    int pos = int(text.size());
    QCOMPARE(int(box.validate(text, pos)), state);
}

void TestEditors::durationTypedBeyondRangeClamps()
{
    TDurationSpinBox box;
    box.setMaximum(120);
    box.setValue(5);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QLineEdit* edit = EditOf(&box);
    // With everything selected, the first typed digit replaces the old text including its unit.
    edit->selectAll();
    // The eleven digits arrive one at a time, so the validator has to let the number grow beyond
    // the int range. Clamping happens only when Return commits the text.
    QTest::keyClicks(edit, QStringLiteral("99999999999"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(box.value(), 120);
    QCOMPARE(box.text(), QString::fromUtf8("120 мин."));
}

void TestEditors::offsetConstruction()
{
    TTimeOffsetSpinbox box;
    // 870 minutes are 14 hours 30 minutes, the limit in both directions.
    QCOMPARE(box.minimum(), -870);
    QCOMPARE(box.maximum(), 870);
    QCOMPARE(box.singleStep(), 30);
    QCOMPARE(box.minimumWidth(), 150);
    QCOMPARE(box.maximumWidth(), 150);
}

void TestEditors::offsetTexts_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    QTest::newRow("420") << 420 << QStringLiteral("UTC+07:00");
    QTest::newRow("-210") << -210 << QStringLiteral("UTC-03:30");
    // The sign has to be taken from the whole value: -30 / 60 is 0 in integer division, so the
    // hour part alone would lose the minus.
    QTest::newRow("-30") << -30 << QStringLiteral("UTC-00:30");
    QTest::newRow("0") << 0 << QStringLiteral("UTC+00:00");
    QTest::newRow("330") << 330 << QStringLiteral("UTC+05:30");
    QTest::newRow("870") << 870 << QStringLiteral("UTC+14:30");
    QTest::newRow("-870") << -870 << QStringLiteral("UTC-14:30");
}

void TestEditors::offsetTexts()
{
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(TTimeOffsetSpinbox::OffsetToText(minutes), text);
    // The box does not hold -30, so this value is checked through the static conversion only.
    if (minutes != -30) {
        TTimeOffsetSpinbox box;
        box.setValue(minutes);
        QCOMPARE(box.text(), text);
    }
}

void TestEditors::offsetParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minutes");
    // The sign covers the minutes as well: -(3 * 60 + 30) = -210. Applying it to the hours alone
    // would give -150.
    QTest::newRow("minus half") << QStringLiteral("UTC-03:30") << -210;
    QTest::newRow("one-digit hour") << QStringLiteral("UTC+5:30") << 330;
    QTest::newRow("whole hours") << QStringLiteral("UTC+07:00") << 420;
    QTest::newRow("maximum") << QStringLiteral("UTC+14:30") << 870;
    QTest::newRow("minimum") << QStringLiteral("UTC-14:30") << -870;
    // Parsing keeps 99 * 60 + 59 = 5999 although it is far outside the range; limiting is left to
    // the other steps.
    QTest::newRow("not clamped") << QStringLiteral("UTC+99:59") << 99 * 60 + 59;
    // Text that does not match the pattern parses to 0, the same value as UTC+00:00, so only the
    // validator can tell the two apart.
    QTest::newRow("GMT") << QStringLiteral("GMT+03:00") << 0;
    QTest::newRow("no sign") << QStringLiteral("UTC07:00") << 0;
    QTest::newRow("three-digit hour") << QStringLiteral("UTC+100:00") << 0;
    QTest::newRow("empty") << QString() << 0;
}

void TestEditors::offsetParsing()
{
    QFETCH(QString, text);
    QFETCH(int, minutes);
    OffsetProbe box;
    QCOMPARE(box.valueFromText(text), minutes);
}

void TestEditors::offsetValidation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::newRow("whole hours") << QStringLiteral("UTC+07:00") << int(QValidator::Acceptable);
    QTest::newRow("one-digit hour") << QStringLiteral("UTC-3:30") << int(QValidator::Acceptable);
    QTest::newRow("maximum") << QStringLiteral("UTC+14:30") << int(QValidator::Acceptable);
    QTest::newRow("minus zero") << QStringLiteral("UTC-00:00") << int(QValidator::Acceptable);
    QTest::newRow("plus half") << QStringLiteral("UTC+00:30") << int(QValidator::Acceptable);
    // Well-formed but not storable. Intermediate rather than invalid keeps the text in the field
    // for further editing, while Return does not commit it.
    QTest::newRow("minus half, unstorable") << QStringLiteral("UTC-00:30") << int(QValidator::Intermediate);
    QTest::newRow("minus half short, unstorable") << QStringLiteral("UTC-0:30") << int(QValidator::Intermediate);
    QTest::newRow("typing") << QStringLiteral("UTC+7:") << int(QValidator::Intermediate);
    // 15:00 would be 900 minutes, above the limit of 870, so the text is refused at once.
    QTest::newRow("hour 15") << QStringLiteral("UTC+15:00") << int(QValidator::Invalid);
    // Only whole and half hours are allowed, matching the single step of 30.
    QTest::newRow("quarter hour") << QStringLiteral("UTC+07:15") << int(QValidator::Invalid);
    QTest::newRow("GMT") << QStringLiteral("GMT+07:00") << int(QValidator::Invalid);
}

void TestEditors::offsetValidation()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    TTimeOffsetSpinbox box;
    int pos = int(text.size());
    QCOMPARE(int(box.validate(text, pos)), state);
}

void TestEditors::offsetSteps_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("result");
    QTest::newRow("up one") << 420 << 1 << 450;
    QTest::newRow("down one") << 420 << -1 << 390;
    // 0 - 30 lands on -30, which cannot be held, so the step continues in its own direction to
    // -60.
    QTest::newRow("down from zero skips -00:30") << 0 << -1 << -60;
    QTest::newRow("up from -01:00 skips -00:30") << -60 << 1 << 0;
    // Ten steps are what Page Down sends: 270 - 300 = -30, pushed on to -60. Page Up from -330
    // lands on the same value and is pushed up to 0.
    QTest::newRow("page down onto -00:30") << 270 << -10 << -60;
    QTest::newRow("page up onto -00:30") << -330 << 10 << 0;
    QTest::newRow("up to +00:30") << 0 << 1 << 30;
    QTest::newRow("stops at maximum") << 870 << 1 << 870;
    // -840 - 150 = -990 is below the range and stops at -870.
    QTest::newRow("stops at minimum") << -840 << -5 << -870;
}

void TestEditors::offsetSteps()
{
    QFETCH(int, start);
    QFETCH(int, steps);
    QFETCH(int, result);
    TTimeOffsetSpinbox box;
    box.setValue(start);
    box.stepBy(steps);
    QCOMPARE(box.value(), result);
    QCOMPARE(box.text(), TTimeOffsetSpinbox::OffsetToText(result));
}

void TestEditors::offsetNegativeHalfHourCannotBeTyped()
{
    TTimeOffsetSpinbox box;
    box.setValue(420);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QLineEdit* edit = EditOf(&box);
    // setText bypasses the validator, so this puts in a complete text which Return then has to
    // judge.
    edit->setText(QStringLiteral("UTC-00:30"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(box.value(), 420);
    // The counterpart to the refusal above: the same route with -01:30 does change the value, to
    // -(60 + 30) = -90. The first check therefore did not pass merely because Return had no
    // effect.
    edit->setText(QStringLiteral("UTC-01:30"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(box.value(), -90);
}

void TestEditors::offsetArrowsMoveFocus()
{
    QWidget window;
    // Focus order follows the order of creation under one parent, so the box has to be created
    // between the two line edits.
    auto* before = new QLineEdit(&window);
    auto* box = new TTimeOffsetSpinbox(&window);
    auto* after = new QLineEdit(&window);
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(box);
    layout->addWidget(after);
    box->setValue(330);
    window.show();
    window.activateWindow();
    // Keyboard focus is given only inside an active window; without this wait the focus checks
    // could fail.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QLineEdit* edit = EditOf(box);
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    edit->deselect();
    // Position 5 is inside the nine characters of "UTC+05:30". An arrow key handled by the line
    // edit would move the cursor to 6 or 4, so an unchanged 5 shows that only the focus moved.
    edit->setCursorPosition(5);
    QTest::keyClick(box, Qt::Key_Right);
    QTRY_VERIFY(after->hasFocus());
    QCOMPARE(edit->cursorPosition(), 5);
    QCOMPARE(box->value(), 330);

    // The first half left the focus on the next widget, so the starting state is set up again for
    // the other direction.
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    edit->deselect();
    edit->setCursorPosition(5);
    QTest::keyClick(box, Qt::Key_Left);
    QTRY_VERIFY(before->hasFocus());
    QCOMPARE(edit->cursorPosition(), 5);
    QCOMPARE(box->text(), QStringLiteral("UTC+05:30"));
}

void TestEditors::singleLineLimits_data()
{
    QTest::addColumn<int>("maxLen");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursorAfter");
    const QString x200(200, QLatin1Char('x'));
    QTest::newRow("paste 200 into 127") << 127 << QString() << 0 << x200 << x200.left(127) << 127;
    // Inserting at 1 gives "aXYZWbc", cut to "aXYZW". The limit removes the end of the whole text,
    // not the end of what was pasted. The cursor stood at 5 and stays there.
    QTest::newRow("paste in the middle") << 5 << QStringLiteral("abc") << 1 << QStringLiteral("XYZW")
                                         << QStringLiteral("aXYZW") << 5;
    // The cut takes the last letter and leaves the cursor right behind the inserted one, instead
    // of moving it to the end.
    QTest::newRow("cursor kept before the cut") << 5 << QStringLiteral("abcde") << 0 << QStringLiteral("Z")
                                                << QStringLiteral("Zabcd") << 1;
    QTest::newRow("exactly the limit") << 5 << QStringLiteral("abc") << 3 << QStringLiteral("de")
                                       << QStringLiteral("abcde") << 5;
    QTest::newRow("no limit") << 0 << QString() << 0 << x200 << x200 << 200;
    // -1 is a marker of this table: setMaxLen is not called at all, which shows that an editor has
    // no limit by default. The row above passes 0, which also means no limit.
    QTest::newRow("unset limit") << -1 << QString() << 0 << x200 << x200 << 200;
    // The emoji takes two UTF-16 units, so "ab" plus the pair is 4 units. A cut at 3 would leave
    // half a character, so the whole pair goes and the length is 2.
    QTest::newRow("surrogate pair not split") << 3 << QStringLiteral("ab") << 2 << QString::fromUtf8("\U0001F600")
                                              << QStringLiteral("ab") << 2;
    // The limit counts characters as the editor stores them, not UTF-8 bytes, of which each of
    // these letters needs two.
    QTest::newRow("cyrillic") << 4 << QString() << 0 << QString::fromUtf8("Датчик") << QString::fromUtf8("Датч")
                              << 4;
}

void TestEditors::singleLineLimits()
{
    QFETCH(int, maxLen);
    QFETCH(QString, initial);
    QFETCH(int, cursor);
    QFETCH(QString, inserted);
    QFETCH(QString, text);
    QFETCH(int, cursorAfter);

    TSingleLineTextEdit edit;
    if (maxLen != -1)
        edit.setMaxLen(maxLen);
    edit.setPlainText(initial);
    QTextCursor c = edit.textCursor();
    c.setPosition(cursor);
    // textCursor returns a copy, so the moved cursor has to be set again to take effect.
    edit.setTextCursor(c);
    // Created after setPlainText, so the change caused by the initial text is not counted.
    QSignalSpy changed(&edit, &QTextEdit::textChanged);
    edit.insertPlainText(inserted);
    QCOMPARE(edit.toPlainText(), text);
    QCOMPARE(edit.textCursor().position(), cursorAfter);
    // The cut itself does not announce a second change.
    QCOMPARE(changed.count(), 1);
}

void TestEditors::singleLineTypingStopsAtLimit()
{
    TSingleLineTextEdit edit;
    edit.setMaxLen(3);
    // The characters arrive one by one, so from the fourth on each key goes over the limit and is
    // cut again, with the cursor staying at 3.
    QTest::keyClicks(&edit, QStringLiteral("abcdef"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("abc"));
    QCOMPARE(edit.textCursor().position(), 3);
}

void TestEditors::singleLineIgnoresEnter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    // In a plain QTextEdit, Shift+Return inserts a line separator within the same block, so it
    // needs its own row.
    QTest::newRow("shift+return") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
}

void TestEditors::singleLineIgnoresEnter()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    TSingleLineTextEdit edit;
    edit.setPlainText(QStringLiteral("topic"));
    edit.moveCursor(QTextCursor::End);
    // Built by hand instead of with keyClick, because the accepted flag is read after delivery.
    QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QStringLiteral("\r"));
    QApplication::sendEvent(&edit, &event);
    // An ignored key event travels on to the parent widget, so Return can still reach a dialog
    // around the editor.
    QVERIFY(!event.isAccepted());
    QCOMPARE(edit.toPlainText(), QStringLiteral("topic"));
    // The block count alone would miss a line separator, which starts no new block; the text
    // comparison above catches that one.
    QCOMPARE(edit.document()->blockCount(), 1);
}

void TestEditors::singleLineSetup()
{
    TSingleLineTextEdit edit;
    // Style sheets select widgets by this name. Without Q_OBJECT in the class it would still read
    // QTextEdit.
    QCOMPARE(QString::fromLatin1(edit.metaObject()->className()), QStringLiteral("TSingleLineTextEdit"));
    QVERIFY(edit.tabChangesFocus());
    QCOMPARE(edit.lineWrapMode(), QTextEdit::NoWrap);
    QCOMPARE(edit.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(edit.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // A text document has a non-zero margin by default, which would make the editor taller than
    // its one line.
    QCOMPARE(edit.document()->documentMargin(), 0.0);
}

void TestEditors::highlighterFormats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colours");
    QTest::newRow("quoted then macro") << QStringLiteral("x \"t\" %z") << QStringLiteral("..ggg.mm");
    // The macro colour is laid over the quote colour: eight characters, with magenta on the two of
    // %d and green on both sides.
    QTest::newRow("macro inside quotes") << QStringLiteral("\"a %d b\"") << QStringLiteral("ggmmggg").prepend(QLatin1Char('g'));
    // The quoted part reaches from the first quote to the last, so the unquoted x between the two
    // strings is green as well.
    QTest::newRow("greedy quotes") << QStringLiteral("\"a\" x \"b\"") << QStringLiteral("ggggggggg");
    QTest::newRow("single quote") << QStringLiteral("a\"b") << QStringLiteral("...");
    QTest::newRow("decimal value") << QStringLiteral("%3.5") << QStringLiteral("bbbb");
    QTest::newRow("value without decimals") << QStringLiteral("v=%0;") << QStringLiteral("..bb.");
    // The tables accept 0, 3 and 4 after the percent sign, while 5 gets no colour at all, not even
    // on the sign.
    QTest::newRow("digit out of range") << QStringLiteral("%5") << QStringLiteral("..");
    // Macro letters are case-sensitive: %z is a macro, %Z is not.
    QTest::newRow("unknown letter") << QStringLiteral("%x %Z") << QStringLiteral(".....");
    // Eleven macros of two characters each give 22 coloured positions.
    QTest::newRow("every macro letter") << QStringLiteral("%z%d%D%v%a%T%S%p%s%t%g")
                                        << QString(22, QLatin1Char('m'));
    // The stop belongs to the value only when a digit follows it; here the colour ends after %4.
    QTest::newRow("stop without digit") << QStringLiteral("%4.x") << QStringLiteral("bb..");
}

void TestEditors::highlighterFormats()
{
    QFETCH(QString, text);
    QFETCH(QString, colours);
    QTextDocument document;
    document.setPlainText(text);
    auto* highlighter = new MyHighlighter(&document);
    // The document owns the highlighter, whose first pass is normally left to the event loop. This
    // call does it at once, so the formats exist when they are read.
    highlighter->rehighlight();
    QCOMPARE(ColoursOf(document.firstBlock()), colours);
}

void TestEditors::macToText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("mixed") << QByteArray::fromHex("0a1b2c3d4e5f") << QStringLiteral("0A:1B:2C:3D:4E:5F");
    QTest::newRow("zero") << QByteArray(6, '\0') << QStringLiteral("00:00:00:00:00:00");
    QTest::newRow("all ones") << QByteArray(6, '\xff') << QStringLiteral("FF:FF:FF:FF:FF:FF");
}

void TestEditors::macToText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // The function gets a bare pointer and must read exactly six bytes. Zero bytes are ordinary
    // values here, not terminators.
    QCOMPARE(TMacEditor::MacToText(reinterpret_cast<const uint8_t*>(bytes.constData())), text);
}

void TestEditors::textToMac_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("lower case") << QStringLiteral("0a:1b:2c:3d:4e:5f") << QByteArray::fromHex("0a1b2c3d4e5f");
    QTest::newRow("one digit") << QStringLiteral("1:2:3:4:5:f") << QByteArray::fromHex("01020304050f");
    QTest::newRow("empty") << QString() << QByteArray(6, '\0');
    // Any number of parts other than six makes the whole address zero; the parts that were
    // readable are not kept.
    QTest::newRow("three parts") << QStringLiteral("01:02:03") << QByteArray(6, '\0');
    QTest::newRow("seven parts") << QStringLiteral("01:02:03:04:05:06:07") << QByteArray(6, '\0');
    // With six parts present, an unreadable one becomes 00 on its own and the other five are kept.
    QTest::newRow("bad part") << QStringLiteral("GG:01:02:03:04:05") << QByteArray::fromHex("000102030405");
    QTest::newRow("empty part") << QStringLiteral("01::03:04:05:06") << QByteArray::fromHex("010003040506");
    // Each part keeps its low 8 bits: 100 gives 00, 1FF gives FF and ABCD gives CD.
    QTest::newRow("low 8 bits") << QStringLiteral("100:1FF:ABCD:04:05:06") << QByteArray::fromHex("00ffcd040506");
    // This part is too long for 32 bits, so it counts as unreadable and becomes 00, although its
    // low 8 bits are FF.
    QTest::newRow("beyond 32 bits") << QStringLiteral("1FFFFFFFF:01:02:03:04:05") << QByteArray::fromHex("000102030405");
}

void TestEditors::textToMac()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const TMacEditor::TMac mac = TMacEditor::TextToMac(text);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(mac.data()), 6), bytes);
}

// In the full form, group k has its digits at 3k and 3k + 1 and, except after the last group, a
// colon at 3k + 2. Digits therefore lie at 0 to 16, and 17 is the end of the text. Typing
// overwrites and deleting writes 0, so the length stays at 17.
void TestEditors::macKeys_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursorAfter");

    const QString zeros = QStringLiteral("00:00:00:00:00:00");
    const QString ones = QStringLiteral("11:11:11:11:11:11");
    // a goes to 0 and b to 1, which leaves the cursor at the colon. c steps over it to 3, and the
    // cursor ends at 4.
    QTest::newRow("type abc") << zeros << 0 << QStringList{"a", "b", "c"} << QStringLiteral("AB:C0:00:00:00:00") << 4;
    QTest::newRow("type at the end wraps") << zeros << 17 << QStringList{"f"} << QStringLiteral("F0:00:00:00:00:00")
                                           << 1;
    QTest::newRow("type on a colon") << ones << 2 << QStringList{"e"} << QStringLiteral("11:E1:11:11:11:11") << 4;
    // The cursor rests at 17 after the last digit; only the next typed digit wraps round to the
    // start, as in the row above.
    QTest::newRow("type the last digit") << ones << 16 << QStringList{"9"} << QStringLiteral("11:11:11:11:11:19")
                                         << 17;
    QTest::newRow("non-hex swallowed") << ones << 0 << QStringList{"g", "z", " ", ":"} << ones << 0;
    QTest::newRow("cyrillic swallowed") << ones << 0 << QStringList{QString::fromUtf8("ф")} << ones << 0;
    // Backspace from 3 steps over the colon at 2, sets the digit at 1 to zero and stays there.
    QTest::newRow("backspace after colon") << ones << 3 << QStringList{"BS"} << QStringLiteral("10:11:11:11:11:11")
                                           << 1;
    // Before position 0 comes the last digit: Backspace wraps to 16 and sets it to zero.
    QTest::newRow("backspace at start wraps") << ones << 0 << QStringList{"BS"}
                                              << QStringLiteral("11:11:11:11:11:10") << 16;
    QTest::newRow("backspace mid pair") << ones << 1 << QStringList{"BS"} << QStringLiteral("01:11:11:11:11:11")
                                        << 0;
    // The first Backspace clears position 4 and the second position 3, so the cursor ends at 3 in
    // front of the cleared pair.
    QTest::newRow("backspace twice") << ones << 5 << QStringList{"BS", "BS"}
                                     << QStringLiteral("11:00:11:11:11:11") << 3;
    // Delete clears the digit at the cursor without moving. On a colon or at the end it does
    // nothing, as the next two rows show.
    QTest::newRow("delete digit") << ones << 4 << QStringList{"DEL"} << QStringLiteral("11:10:11:11:11:11") << 4;
    QTest::newRow("delete on colon") << ones << 5 << QStringList{"DEL"} << ones << 5;
    QTest::newRow("delete at end") << ones << 17 << QStringList{"DEL"} << ones << 17;
    QTest::newRow("return swallowed") << ones << 4 << QStringList{"RET"} << ones << 4;
    // Cutting by keyboard would remove colons and digits and break the fixed layout, so the
    // shortcut is swallowed.
    QTest::newRow("ctrl+x swallowed") << ones << 4 << QStringList{"CTRL+X"} << ones << 4;
    QTest::newRow("ctrl+v swallowed") << ones << 4 << QStringList{"CTRL+V"} << ones << 4;
    // Navigation keys still work as usual: Left goes from 5 to 4, where the letter replaces the
    // second digit of the pair.
    QTest::newRow("arrow moves") << ones << 5 << QStringList{"LEFT", "a"} << QStringLiteral("11:1A:11:11:11:11")
                                 << 5;
    QTest::newRow("end then type") << ones << 0 << QStringList{"END", "c"} << QStringLiteral("C1:11:11:11:11:11")
                                   << 1;
    // Texts a paste or cut can leave behind: the full form comes back first.
    QTest::newRow("emptied, backspace") << QString() << 0 << QStringList{"BS"} << zeros << 16;
    QTest::newRow("emptied, delete") << QString() << 0 << QStringList{"DEL"} << zeros << 0;
    QTest::newRow("emptied, type") << QString() << 0 << QStringList{"7"} << QStringLiteral("70:00:00:00:00:00") << 1;
    // Padding turns the text into "0A:0B:0C:0D:0E:0F" while the cursor stays at 11, now a colon.
    // The digit goes to 12, turning 0E into 1E, and the cursor ends at 13.
    QTest::newRow("short pairs, type") << QStringLiteral("A:B:C:D:E:F") << 11 << QStringList{"1"}
                                       << QStringLiteral("0A:0B:0C:0D:1E:0F") << 13;
    // The single 3 becomes 03 and the missing groups become 00. Backspace from 7 then clears
    // position 6, which is already the padding zero, so only the cursor moves.
    QTest::newRow("cut tail, backspace") << QStringLiteral("11:22:3") << 7 << QStringList{"BS"}
                                         << QStringLiteral("11:22:03:00:00:00") << 6;
    // Repair keeps the groups where they stand: the empty first one becomes 00 and a sixth is
    // added at the end. TextToMac would turn the same five parts into all zeros.
    QTest::newRow("cut head, type") << QStringLiteral(":3C:4D:5E:6F") << 0 << QStringList{"a"}
                                    << QStringLiteral("A0:3C:4D:5E:6F:00") << 1;
}

void TestEditors::macKeys()
{
    QFETCH(QString, initial);
    QFETCH(int, cursor);
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    QFETCH(int, cursorAfter);

    TMacEditor editor;
    // setText is used instead of SetMacText, which would normalise the text and hide the damaged
    // forms. It also moves the cursor, so the position is set afterwards.
    editor.setText(initial);
    editor.setCursorPosition(cursor);
    for (const QString& key : keys)
        SendMacKey(&editor, key);
    QCOMPARE(editor.text(), text);
    QCOMPARE(editor.cursorPosition(), cursorAfter);
}

void TestEditors::macSetText()
{
    TMacEditor editor;
    editor.SetMacText(QStringLiteral("0a:1b:2c:3d:4e:5f"));
    QCOMPARE(editor.text(), QStringLiteral("0A:1B:2C:3D:4E:5F"));
    // SetMacText updates the text and the six bytes in mac together, so both are checked.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(editor.mac), 6), QByteArray::fromHex("0a1b2c3d4e5f"));
    QVERIFY(!editor.hasSelectedText());
    QVERIFY(!editor.isReadOnly());

    // Unreadable text resets the address to zeros; the previous address does not survive in either
    // the text or the bytes.
    editor.SetMacText(QStringLiteral("nonsense"));
    QCOMPARE(editor.text(), QStringLiteral("00:00:00:00:00:00"));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(editor.mac), 6), QByteArray(6, '\0'));
}

void TestEditors::macValidator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::newRow("full") << QStringLiteral("0A:1b:2C:3D:4E:5F") << int(QValidator::Acceptable);
    // One digit per group is acceptable, in line with the padding done when such text is read.
    QTest::newRow("short pairs") << QStringLiteral("A:B:C:D:E:F") << int(QValidator::Acceptable);
    QTest::newRow("partial") << QStringLiteral("0A:1B") << int(QValidator::Intermediate);
    QTest::newRow("non-hex") << QStringLiteral("0A:1B:2C:3D:4E:5G") << int(QValidator::Invalid);
    QTest::newRow("three digits") << QStringLiteral("0A1:1B:2C:3D:4E:5F") << int(QValidator::Invalid);
    QTest::newRow("dash") << QStringLiteral("0A-1B-2C-3D-4E-5F") << int(QValidator::Invalid);
}

void TestEditors::macValidator()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    TMacEditor editor;
    QVERIFY(editor.validator());
    int pos = 0;
    QCOMPARE(int(editor.validator()->validate(text, pos)), state);
}

void TestEditors::macFocusOutFinishesEditing()
{
    TMacEditor editor;
    // QLineEdit reports the end of editing only for text its validator accepts, so a complete
    // address is set first.
    editor.SetMacText(QStringLiteral("01:02:03:04:05:06"));
    QSignalSpy finished(&editor, &QLineEdit::editingFinished);
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    // Sent directly, so the test needs no window and no second widget to take the focus.
    QApplication::sendEvent(&editor, &focusOut);
    QVERIFY(finished.count() >= 1);
}

QTEST_MAIN(TestEditors)
#include "tst_editors.moc"
