// What reaches the instrument's settings block, for every family view
// opened as the connection window opens it: a block that no read filled is
// never written, a save that broke off half-way says so and can be
// repeated whole, unless not one frame of it left the computer, and a
// read, whatever the block holds, is no change.

#include <QtTest/QtTest>

#include <QtCore/QFileInfo>

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

#include <QtCore/QRandomGenerator>

#include <memory>

#include "connection/TWorkWindow.h"
#include "families/TMainWidgetBase.h"
#include "settings/TSettingsWidgetBase.h"
#include "support/FactoryViewRig.h"
#include "support/FamilyRig.h"
#include "support/InstrumentSimulator.h"
#include "support/MemoryImage.h"
#include "support/MessageBoxAnswerer.h"
#include "support/RefusingTcpPort.h"
#include "widgets/TButton.h"
#include "widgets/TLabel.h"

namespace {

using familyrig::FindButton;
using familyrig::TLink;

constexpr int kBlockRegister = 2000;
constexpr int kBytesPerExchange = 224;

// One instrument of each family; the logger twice, with a block of one
// exchange and one of four.
constexpr uint16_t kTransmitter = 0x0C01; // 24 bytes
constexpr uint16_t kLogger = 0x0401;      // RS-485 logger, 208 bytes
constexpr uint16_t kLteLogger = 0x0408;   // 832 bytes
constexpr uint16_t kBtGateway = 0x0811;   // RS-485 layout, 1108 bytes
constexpr uint16_t kRsGateway = 0x0802;   // 2200 bytes

enum class TFault { Exception, Silence, BadTrailer };
enum class TFill { Random, AllFF, Zeros };
enum class TAction { Save, EditAndClose };
enum class TRetry { Save, CloseYes };
// How a save fails: the link is gone before it starts (the adapter
// unplugged, the instrument unreachable), the instrument takes the first
// exchange and never answers, or refuses the third.
enum class TSaveFault { LinkGone, FirstSilent, ThirdRefused };

// An instrument by its type word, with the size of its settings block.
struct TFamily
{
    const char* name;
    uint16_t type;
    int size;
};

// The families whose saves are tried: three of several exchanges, and one
// whose block goes in one exchange, written whole or not at all.
const TFamily kSavedFamilies[] = {{"lte logger", kLteLogger, 832},
                                  {"bluetooth gateway", kBtGateway, 1108},
                                  {"rs-485 gateway", kRsGateway, 2200},
                                  {"transmitter", kTransmitter, 24}};

const QString kSaveQuestion = QStringLiteral("Сохранить настройки?");
const QString kSaved = QStringLiteral("Настройки сохранены");
const QString kBrokenSave = QStringLiteral("Ошибка при сохранении настроек");
const QString kBrokenLine = QStringLiteral("Сохранение прервано: настройки в приборе могут быть неполными.");

// A block unlike the factory one, its trailer valid.
QByteArray HeldBlock(int size)
{
    QByteArray body;
    for (int i = 0; i < size - 4; i += 4)
        body += LeUint32(0x01000000u * uint32_t(i % 200) + 0x00030001u);
    return WithCrc32Trailer(body);
}

bool TrailerValid(const QByteArray& image)
{
    return LeUint32(TestCrc32(image.left(image.size() - 4))) == image.right(4);
}

using TRig = familyrig::TFactoryViewRig;

// An editor open in one of the page's item views, or null.
QWidget* OpenEditor(QWidget* page)
{
    for (QAbstractItemView* items : page->findChildren<QAbstractItemView*>()) {
        if (qobject_cast<QHeaderView*>(items))
            continue;
        for (QWidget* w : items->viewport()->findChildren<QWidget*>()) {
            const bool editorClass = qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QLineEdit*>(w)
                                     || qobject_cast<QComboBox*>(w) || qobject_cast<QTextEdit*>(w);
            if (editorClass && w->isVisible())
                return w;
        }
    }
    return nullptr;
}

// Tries to change the block from `page` the ways a user can: "Добавить" on
// a device list, F2 on the first editable row of a tree in sight, then a
// digit and Enter in whatever editor opened. True when an editor opened.
bool TryEditAsUser(QTabWidget* view, TSettingsWidgetBase* page)
{
    view->setCurrentWidget(page);
    if (TButton* add = FindButton(page, QStringLiteral("Добавить")))
        QTest::mouseClick(add, Qt::LeftButton);
    QTest::qWait(50);
    if (!OpenEditor(page)) {
        for (QTreeWidget* tree : page->findChildren<QTreeWidget*>()) {
            if (!tree->isVisible())
                continue;
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                if ((*it)->flags() & Qt::ItemIsEditable) {
                    tree->setCurrentItem(*it, 1);
                    QTest::keyClick(tree, Qt::Key_F2);
                    break;
                }
            }
        }
    }
    QWidget* editor = OpenEditor(page);
    if (!editor)
        return false;
    QTest::keyClicks(editor, QStringLiteral("5"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(50);
    return true;
}

} // namespace

Q_DECLARE_METATYPE(TFault)
Q_DECLARE_METATYPE(TAction)
Q_DECLARE_METATYPE(TRetry)
Q_DECLARE_METATYPE(TFill)
Q_DECLARE_METATYPE(TSaveFault)
Q_DECLARE_METATYPE(TLink)

class TstBlockSafety : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void unreadBlockIsNeverWritten_data();
    void unreadBlockIsNeverWritten();

    void resetAfterFailedReadWritesFactoryBlock_data();
    void resetAfterFailedReadWritesFactoryBlock();

    void brokenSaveSaysSoAndIsRepeatedWhole_data();
    void brokenSaveSaysSoAndIsRepeatedWhole();

    void cleanReadIsNoChange_data();
    void cleanReadIsNoChange();
    void saveThatSentNothingIsNoBrokenBlock_data();
    void saveThatSentNothingIsNoBrokenBlock();
};

void TstBlockSafety::init()
{
    QLocale::setDefault(QLocale::c());
}

void TstBlockSafety::unreadBlockIsNeverWritten_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<TFault>("fault");
    QTest::addColumn<TAction>("action");

    const TFamily families[] = {{"transmitter", kTransmitter, 24},
                                {"logger", kLogger, 208},
                                {"bluetooth gateway", kBtGateway, 1108},
                                {"rs-485 gateway", kRsGateway, 2200}};
    const struct
    {
        const char* name;
        TFault fault;
    } faults[] = {{"exception", TFault::Exception}, {"silence", TFault::Silence}, {"bad trailer", TFault::BadTrailer}};
    const struct
    {
        const char* name;
        TAction action;
    } actions[] = {{"save", TAction::Save}, {"edit, close, Yes", TAction::EditAndClose}};
    for (const auto& family : families)
        for (const auto& fault : faults)
            for (const auto& action : actions)
                QTest::addRow("%s, %s, %s", family.name, fault.name, action.name)
                    << int(family.type) << family.size << fault.fault << action.action;
}

void TstBlockSafety::unreadBlockIsNeverWritten()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(TFault, fault);
    QFETCH(TAction, action);

    QByteArray held = HeldBlock(size);
    if (fault == TFault::BadTrailer)
        held[size - 1] = char(held[size - 1] ^ 0x5A);
    TRig rig;
    QVERIFY(rig.Start(uint16_t(type), held));
    if (fault == TFault::Exception)
        rig.sim.SetException(3, kBlockRegister, 4);
    else if (fault == TFault::Silence)
        rig.Silence(3, kBlockRegister);
    QVERIFY(rig.Open());
    QSignalSpy closed(rig.window.get(), &TWorkWindow::windowClosed);
    QVERIFY(rig.WaitForTransfers());
    QVERIFY(rig.sim.Log().size() > 0);

    const QList<TSettingsWidgetBase*> pages = rig.Pages();
    QVERIFY(!pages.isEmpty());

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    if (action == TAction::Save) {
        for (TSettingsWidgetBase* page : pages) {
            rig.view->setCurrentWidget(page);
            QTest::mouseClick(FindButton(page, QStringLiteral("Сохранить")), Qt::LeftButton);
        }
        QTest::qWait(300);
        QVERIFY(rig.WaitForTransfers());
    } else {
        for (TSettingsWidgetBase* page : pages)
            QVERIFY2(!TryEditAsUser(rig.view, page), qPrintable(rig.view->tabText(rig.view->indexOf(page))));
        answerer.Answer(QMessageBox::Yes);
        QVERIFY(rig.window->close());
        QCOMPARE(closed.count(), 1);
        QTest::qWait(300);
        QCOMPARE(answerer.CountText(kSaveQuestion), 0);
    }
    QCOMPARE(familyrig::CountFrames(rig.sim.Log(), 16, -1), 0);
    QCOMPARE(answerer.CountText(kSaved), 0);
    QCOMPARE(rig.OnInstrument(size).toHex(' '), held.toHex(' '));

    // Every page on the block offers reading and the reset, nothing else.
    for (TSettingsWidgetBase* page : pages) {
        QVERIFY(!FindButton(page, QStringLiteral("Сохранить"))->isEnabled());
        QVERIFY(FindButton(page, QStringLiteral("Читать"))->isEnabled());
        QVERIFY(FindButton(page, QStringLiteral("Сбросить"))->isEnabled());
        if (TButton* add = FindButton(page, QStringLiteral("Добавить")))
            QVERIFY(!add->isEnabled());
    }
}

void TstBlockSafety::resetAfterFailedReadWritesFactoryBlock_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::newRow("transmitter") << int(kTransmitter) << 24;
    QTest::newRow("logger") << int(kLogger) << 208;
    QTest::newRow("bluetooth gateway") << int(kBtGateway) << 1108;
    QTest::newRow("rs-485 gateway") << int(kRsGateway) << 2200;
}

void TstBlockSafety::resetAfterFailedReadWritesFactoryBlock()
{
    QFETCH(int, type);
    QFETCH(int, size);

    // The factory block as the view writes it after a good read of an
    // all-zero block; nothing of that block survives the reset.
    QByteArray factory;
    {
        TRig reference;
        QVERIFY(reference.Start(uint16_t(type), WithCrc32Trailer(QByteArray(size - 4, '\0'))));
        QVERIFY(reference.Open());
        QVERIFY(reference.WaitForTransfers());
        TSettingsWidgetBase* page = reference.Pages().first();
        TMessageBoxAnswerer answerer(QMessageBox::Ok);
        QVERIFY(reference.ResetFrom(page, answerer));
        QVERIFY(reference.Modified());
        QTest::mouseClick(FindButton(page, QStringLiteral("Сохранить")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.CountText(kSaved), 1, 15000);
        factory = reference.OnInstrument(size);
    }
    QVERIFY(TrailerValid(factory));

    const QByteArray held = HeldBlock(size);
    TRig rig;
    QVERIFY(rig.Start(uint16_t(type), held));
    rig.sim.SetException(3, kBlockRegister, 4);
    QVERIFY(rig.Open());
    QVERIFY(rig.WaitForTransfers());
    rig.sim.ClearFaults();
    TSettingsWidgetBase* page = rig.Pages().last();
    rig.view->setCurrentWidget(page);
    QVERIFY(!FindButton(page, QStringLiteral("Сохранить"))->isEnabled());

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    QVERIFY(rig.ResetFrom(page, answerer));
    // Every page on the block may save now.
    QVERIFY(rig.Modified());
    for (TSettingsWidgetBase* other : rig.Pages())
        QVERIFY(FindButton(other, QStringLiteral("Сохранить"))->isEnabled());
    QCOMPARE(familyrig::CountFrames(rig.sim.Log(), 16, -1), 0);

    QTest::mouseClick(FindButton(page, QStringLiteral("Сохранить")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(answerer.CountText(kSaved), 1, 15000);
    QCOMPARE(rig.OnInstrument(size).toHex(' '), factory.toHex(' '));
}

void TstBlockSafety::brokenSaveSaysSoAndIsRepeatedWhole_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("silence");
    QTest::addColumn<TRetry>("retry");

    for (const TFamily& family : kSavedFamilies) {
        for (bool silence : {false, true}) {
            for (TRetry retry : {TRetry::Save, TRetry::CloseYes}) {
                QTest::addRow("%s, %s, %s", family.name, silence ? "silence" : "exception",
                              retry == TRetry::Save ? "saved again" : "closed, Yes")
                    << int(family.type) << family.size << silence << retry;
            }
        }
    }
}

void TstBlockSafety::brokenSaveSaysSoAndIsRepeatedWhole()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(bool, silence);
    QFETCH(TRetry, retry);

    const bool several = size > kBytesPerExchange;
    // The third exchange of the block, or the only one.
    const int failing = kBlockRegister + (several ? 2 * kBytesPerExchange / 2 : 0);
    const QByteArray held = HeldBlock(size);
    TRig rig;
    QVERIFY(rig.Start(uint16_t(type), held));
    QVERIFY(rig.Open());
    QSignalSpy closed(rig.window.get(), &TWorkWindow::windowClosed);
    QVERIFY(rig.WaitForTransfers());
    TSettingsWidgetBase* page = rig.Pages().first();
    rig.view->setCurrentWidget(page);

    // The factory values are the edits: unlike the block held in every
    // exchange.
    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    QVERIFY(rig.ResetFrom(page, answerer));
    QVERIFY(rig.Modified());
    if (silence)
        rig.Silence(16, failing);
    else
        rig.sim.SetException(16, failing, 4);
    rig.sim.ClearLog();

    QTest::mouseClick(FindButton(page, QStringLiteral("Сохранить")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(familyrig::CountFrames(rig.sim.Log(), 16, failing), 3, 15000);
    QVERIFY(rig.WaitForTransfers());
    QCOMPARE(familyrig::CountFrames(rig.sim.Log(), 16, -1), (failing - kBlockRegister) / 112 + 3);
    QVERIFY(page->findChild<TLabel*>()->text().contains(QStringLiteral("Ошибка связи")));
    const QByteArray broken = rig.OnInstrument(size);
    if (several) {
        // The fixture: the first exchanges went, the trailer is the old one.
        QVERIFY(broken.left(2 * kBytesPerExchange) != held.left(2 * kBytesPerExchange));
        QVERIFY(!TrailerValid(broken));
        const TMessageBoxAnswerer::TSeenBox* box = answerer.LastWithText(kBrokenSave);
        QVERIFY(box);
        QCOMPARE(box->icon, QMessageBox::Warning);
        QVERIFY2(box->informativeText.startsWith(kBrokenLine), qPrintable(box->informativeText));
        QVERIFY2(box->informativeText.contains(QStringLiteral("\"Сохранить\" ещё раз")),
                 qPrintable(box->informativeText));
    } else {
        QCOMPARE(broken.toHex(' '), held.toHex(' '));
        QCOMPARE(answerer.CountText(kBrokenSave), 0);
    }
    QCOMPARE(answerer.CountText(kSaved), 0);
    // The edits stay.
    QVERIFY(rig.Modified());

    rig.sim.ClearFaults();
    rig.sim.ClearLog();
    if (retry == TRetry::Save) {
        QTest::mouseClick(FindButton(page, QStringLiteral("Сохранить")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.CountText(kSaved), 1, 15000);
        QVERIFY(rig.WaitForTransfers());
        // Nothing is left to ask about.
        QVERIFY(rig.window->close());
        QCOMPARE(answerer.CountText(kSaveQuestion), 0);
    } else {
        answerer.Answer(QMessageBox::Yes);
        rig.window->close();
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 15000);
        const TMessageBoxAnswerer::TSeenBox* question = answerer.LastWithText(kSaveQuestion);
        QVERIFY(question);
        if (several)
            QVERIFY2(question->informativeText.startsWith(kBrokenLine), qPrintable(question->informativeText));
        else
            QCOMPARE(question->informativeText, QStringLiteral("Настройки были изменены"));
        QCOMPARE(answerer.CountText(kSaved), 1);
    }

    // The whole block went again and the instrument holds it whole.
    QList<int> firsts;
    for (const TLoggedFrame& logged : rig.sim.Log())
        if (logged.Function() == 16)
            firsts.append(logged.FirstRegister());
    QList<int> expected;
    for (int offset = 0; offset < size; offset += kBytesPerExchange)
        expected.append(kBlockRegister + offset / 2);
    QCOMPARE(firsts, expected);
    const QByteArray written = rig.OnInstrument(size);
    QVERIFY(TrailerValid(written));
    QVERIFY(written != held);
    if (several)
        QCOMPARE(written.left(2 * kBytesPerExchange).toHex(' '), broken.left(2 * kBytesPerExchange).toHex(' '));
}

void TstBlockSafety::cleanReadIsNoChange_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<TFill>("fill");

    // Every settings block a family view can carry.
    const TFamily variants[] = {{"transmitter rs-485", 0x0C01, 24},
                                {"transmitter ethernet", 0x0C02, 48},
                                {"logger without interface", 0x0400, 188},
                                {"logger co2 without interface", 0x0700, 204},
                                {"logger rs-485 alarm sensor", 0x0681, 208},
                                {"logger co2 rs-485", 0x0501, 224},
                                {"logger lte", 0x0408, 832},
                                {"logger co2 lte cloud", 0x0548, 848},
                                {"logger wi-fi", 0x0404, 868},
                                {"logger wi-fi cloud sensor", 0x04C4, 868},
                                {"logger co2 wi-fi", 0x0505, 884},
                                {"bluetooth gateway rs-485", 0x0811, 1108},
                                {"bluetooth gateway ethernet", 0x0812, 1616},
                                {"bluetooth gateway ethernet cloud", 0x0852, 1616},
                                {"bluetooth gateway lte", 0x0818, 1600},
                                {"bluetooth gateway lte cloud", 0x0858, 1600},
                                {"rs-485 gateway", 0x0802, 2200},
                                {"rs-485 gateway cloud", 0x0842, 2200}};
    for (const auto& variant : variants) {
        QTest::addRow("%s, random", variant.name) << int(variant.type) << variant.size << TFill::Random;
        QTest::addRow("%s, all 0xFF", variant.name) << int(variant.type) << variant.size << TFill::AllFF;
    }
}

void TstBlockSafety::cleanReadIsNoChange()
{
    // Whatever a valid block holds, however odd, reading it and looking at
    // every page counts as no change: "Читать" asks nothing, closing asks
    // nothing and nothing is written.
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(TFill, fill);

    QByteArray body(size - 4, '\xFF');
    if (fill == TFill::Random) {
        QRandomGenerator random(quint32(type) * 7919u + quint32(size));
        for (char& byte : body)
            byte = char(random.bounded(256));
    }
    const QByteArray held = WithCrc32Trailer(body);
    TRig rig;
    QVERIFY(rig.Start(uint16_t(type), held));
    QVERIFY(rig.Open());
    QSignalSpy closed(rig.window.get(), &TWorkWindow::windowClosed);
    QVERIFY(rig.WaitForTransfers());
    const QList<TSettingsWidgetBase*> pages = rig.Pages();
    QVERIFY(!pages.isEmpty());
    QVERIFY(pages.first()->IsBlockFilled());
    for (int i = rig.view->count() - 1; i >= 0; --i) {
        rig.view->setCurrentIndex(i);
        QTest::qWait(20);
    }
    QVERIFY(!rig.Modified());

    TMessageBoxAnswerer answerer(QMessageBox::No);
    for (TSettingsWidgetBase* page : pages) {
        rig.view->setCurrentWidget(page);
        const int reads = rig.CountReads();
        QTest::mouseClick(FindButton(page, QStringLiteral("Читать")), Qt::LeftButton);
        QVERIFY(familyrig::WaitFor([&] { return rig.CountReads() > reads; }, 10000));
        QVERIFY(rig.WaitForTransfers());
        QVERIFY(!rig.Modified());
    }
    QVERIFY(rig.window->close());
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
    QCOMPARE(answerer.Texts(), QStringList());
    QCOMPARE(familyrig::CountFrames(rig.sim.Log(), 16), 0);
    QCOMPARE(rig.OnInstrument(size).toHex(' '), held.toHex(' '));
}

void TstBlockSafety::saveThatSentNothingIsNoBrokenBlock_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<TLink>("link");
    QTest::addColumn<TSaveFault>("fault");
    QTest::addColumn<bool>("edited");
    // The block held: zero bytes, which every family shows as they are, or
    // all 0xFF, which a view may show corrected (the RS-485 gateway's
    // requests).
    QTest::addColumn<TFill>("fill");

    const struct
    {
        const char* name;
        TSaveFault fault;
        bool edited;
    } cases[] = {{"link gone", TSaveFault::LinkGone, false},
                 {"edited, link gone", TSaveFault::LinkGone, true},
                 {"first exchange unanswered", TSaveFault::FirstSilent, false},
                 {"third exchange refused", TSaveFault::ThirdRefused, false}};
    for (const TFamily& family : kSavedFamilies) {
        for (TLink link : {TLink::Tcp, TLink::Rtu}) {
            for (const auto& c : cases) {
                if (family.size <= kBytesPerExchange && c.fault != TSaveFault::LinkGone)
                    continue;
                QTest::addRow("%s, %s, %s", family.name, familyrig::LinkName(link), c.name)
                    << int(family.type) << family.size << link << c.fault << c.edited << TFill::Zeros;
                // The reset replaces whatever was held.
                if (!c.edited)
                    QTest::addRow("%s, %s, %s, all 0xFF", family.name, familyrig::LinkName(link), c.name)
                        << int(family.type) << family.size << link << c.fault << c.edited << TFill::AllFF;
            }
        }
    }
}

// A save none of whose frames left the computer changed nothing in the
// instrument: it is an ordinary link error, and closing asks only what the
// edits ask. Once a frame went, even one never answered, the instrument may
// hold part of the block, and the engineer is told so.
void TstBlockSafety::saveThatSentNothingIsNoBrokenBlock()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(TLink, link);
    QFETCH(TSaveFault, fault);
    QFETCH(bool, edited);
    QFETCH(TFill, fill);

    const bool mayHaveReached = fault != TSaveFault::LinkGone && size > kBytesPerExchange;
    const QByteArray held = WithCrc32Trailer(QByteArray(size - 4, fill == TFill::AllFF ? '\xFF' : '\0'));
    TRig rig;
    QVERIFY(rig.Start(uint16_t(type), held, link));
    QVERIFY(rig.Open());
    QSignalSpy closed(rig.window.get(), &TWorkWindow::windowClosed);
    QVERIFY(rig.WaitForTransfers());
    TSettingsWidgetBase* page = rig.Pages().first();
    rig.view->setCurrentWidget(page);

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    if (edited)
        QVERIFY(rig.ResetFrom(page, answerer));
    QCOMPARE(rig.Modified(), edited);
    rig.sim.ClearLog();
    switch (fault) {
    case TSaveFault::LinkGone:
        QVERIFY(rig.CutLink());
        break;
    case TSaveFault::FirstSilent:
        rig.Silence(16, kBlockRegister);
        break;
    case TSaveFault::ThirdRefused:
        rig.sim.SetException(16, kBlockRegister + kBytesPerExchange, 4);
        break;
    }

    QSignalSpy ended(page, &TSettingsWidgetBase::MakeSettingsEnable);
    QTest::mouseClick(FindButton(page, QStringLiteral("Сохранить")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    QVERIFY(rig.WaitForTransfers());

    QVERIFY(page->findChild<TLabel*>()->text().contains(QStringLiteral("Ошибка связи")));
    QCOMPARE(answerer.CountText(kSaved), 0);
    QCOMPARE(answerer.CountText(kBrokenSave), mayHaveReached ? 1 : 0);
    switch (fault) {
    case TSaveFault::LinkGone:
        QCOMPARE(familyrig::CountFrames(rig.sim.Log(), 16, -1), 0);
        QCOMPARE(rig.OnInstrument(size).toHex(' '), held.toHex(' '));
        break;
    case TSaveFault::FirstSilent:
        QCOMPARE(familyrig::CountFrames(rig.sim.Log(), 16, -1), 3);
        break;
    case TSaveFault::ThirdRefused:
        QCOMPARE(familyrig::CountFrames(rig.sim.Log(), 16, -1), 2 + 3);
        break;
    }
    // The edits stay, whatever became of the save.
    QCOMPARE(rig.Modified(), edited);

    answerer.Answer(QMessageBox::No);
    rig.window->close();
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 15000);
    const TMessageBoxAnswerer::TSeenBox* question = answerer.LastWithText(kSaveQuestion);
    if (mayHaveReached) {
        QVERIFY(question);
        QVERIFY2(question->informativeText.startsWith(kBrokenLine), qPrintable(question->informativeText));
    } else if (edited) {
        QVERIFY(question);
        QCOMPARE(question->informativeText, QStringLiteral("Настройки были изменены"));
    } else {
        QVERIFY2(!question, qPrintable(question ? question->informativeText : QString()));
    }
}

QTEST_MAIN(TstBlockSafety)
#include "tst_blocksafety.moc"
