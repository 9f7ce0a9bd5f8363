// A cloud instrument reaches its cloud service through the broker host of
// its settings block, which the cloud form of the broker group keeps out of
// sight. Whatever the family, no save sends that block with an empty host
// unless the engineer, told so, chooses it; while the host is empty its row
// is in sight so that it can be filled in.

#include <QtTest/QtTest>

#include <QtGui/QCloseEvent>

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

#include "connection/TWorkWindow.h"
#include "settings/TSettingsWidgetBase.h"
#include "settings/TSystemDefaults.h"
#include "support/DefaultsInUse.h"
#include "support/FactoryViewRig.h"
#include "support/FamilyRig.h"
#include "support/MemoryImage.h"
#include "support/MessageBoxAnswerer.h"
#include "widgets/TButton.h"

namespace {

using familyrig::FindButton;
using familyrig::TFactoryViewRig;

const QString kHostLabel = QStringLiteral("Адрес брокера Mqtt");
const QString kHostQuestion = QStringLiteral("Адрес брокера Mqtt не задан");
const QString kHostDetails = QStringLiteral("Прибор потеряет связь с облачным сервисом.\n"
                                            "Адрес можно задать на вкладке \"Настройки\".\n"
                                            "Сохранить настройки без адреса?");
const QString kSaveQuestion = QStringLiteral("Сохранить настройки?");
const QString kSaved = QStringLiteral("Настройки сохранены");
const QString kReadQuestion = QStringLiteral("Прочитать настройки?");
const QString kBrokenSave = QStringLiteral("Ошибка при сохранении настроек");

// Every block a cloud instrument carries: its type word, the block's size
// and where its broker record lies.
struct TBrokerVariant
{
    const char* name;
    uint16_t type;
    int size;
    int brokerAt;
    bool gateway; // has a device-list page on the same block
};

const TBrokerVariant kVariants[] = {
    {"logger Wi-Fi", 0x0444, 868, 444, false},
    {"logger Wi-Fi CO2", 0x0544, 884, 460, false},
    {"logger LTE", 0x0448, 832, 444, false},
    {"logger LTE CO2", 0x0548, 848, 460, false},
    {"bluetooth gateway Ethernet", 0x0852, 1616, 172, true},
    {"bluetooth gateway LTE", 0x0858, 1600, 128, true},
    {"rs-485 gateway", 0x0842, 2200, 172, true},
};

// The same blocks without the cloud option: their broker group shows the
// host row at all times.
const TBrokerVariant kPlainVariants[] = {
    {"logger Wi-Fi", 0x0404, 868, 444, false},
    {"bluetooth gateway Ethernet", 0x0812, 1616, 172, true},
    {"rs-485 gateway", 0x0802, 2200, 172, true},
};

// A save goes in exchanges of this many bytes.
constexpr int kBytesPerExchange = 224;
constexpr int kBrokerSize = 304;
constexpr int kHostAt = 4; // within the broker record

const QByteArray kHeldHost("broker.held.test");

enum class TFault { Exception, Silence };
enum class TAnswer { No, Yes, FillIn };
enum class TSource { DefaultsFile, Read };
enum class TThen { SaveAgain, ResetAndSave };
// Where the view is closed while it asks: at the host question of
// "Сохранить", at the host question of the close road, or at that road's
// own question.
enum class TClosedAt { SaveHost, CloseHost, CloseSave };

QByteArray Field(const QByteArray& text, int width)
{
    QByteArray field = text.left(width);
    field.append(width - field.size(), '\0');
    return field;
}

// What the instrument holds: zeros but for the broker host, trailer valid.
QByteArray HeldBlock(const TBrokerVariant& v, const QByteArray& host = kHeldHost)
{
    QByteArray body(v.size - 4, '\0');
    body.replace(v.brokerAt + kHostAt, 32, Field(host, 32));
    return WithCrc32Trailer(body);
}

// The factory broker record with `host`.
QByteArray FactoryBroker(const QByteArray& host)
{
    return QByteArray::fromHex("09000000") + Field(host, 32) + LeUint32(1883) + Field("client", 64)
           + Field("username", 64) + Field(TSystemDefaults::Instance().MqttPasswordBytes(), 64) + LeUint32(1)
           + LeUint32(15) + QByteArray(64, '\0');
}

bool TrailerValid(const QByteArray& image)
{
    return LeUint32(TestCrc32(image.left(image.size() - 4))) == image.right(4);
}

void FailSettingsReads(TFactoryViewRig& rig, TFault fault)
{
    if (fault == TFault::Exception)
        rig.sim.SetException(3, TFactoryViewRig::kBlockRegister, 4);
    else
        rig.Silence(3, TFactoryViewRig::kBlockRegister);
}

// The host row of the broker group on the view's settings page.
QTreeWidgetItem* HostRow(const TFactoryViewRig& rig)
{
    for (QTreeWidget* tree : rig.Pages().first()->findChildren<QTreeWidget*>())
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == kHostLabel)
                return *it;
    return nullptr;
}

// A view on a cloud instrument, with no "defaults.ini" naming a broker,
// whose first settings read failed and which was then reset to the factory
// values from `page` (the settings page or the device list).
struct TResetAfterFailedRead
{
    TDefaultsInUse defaults{QByteArray()};
    TFactoryViewRig rig;
    TMessageBoxAnswerer answerer{QMessageBox::Ok};
    TSettingsWidgetBase* page = nullptr;

    bool Open(const TBrokerVariant& v, TFault fault, int pageIndex)
    {
        if (!defaults.IsValid() || !rig.Start(v.type, HeldBlock(v)))
            return false;
        FailSettingsReads(rig, fault);
        if (!rig.Open() || !rig.WaitForTransfers())
            return false;
        rig.sim.ClearFaults();
        page = rig.Pages().at(pageIndex);
        rig.view->setCurrentWidget(page);
        if (!rig.ResetFrom(page, answerer))
            return false;
        rig.sim.ClearLog();
        return true;
    }
};

// A view on a cloud instrument that holds no host, with no "defaults.ini"
// naming a broker, its first settings read good.
struct TReadWithoutHost
{
    TDefaultsInUse defaults{QByteArray()};
    TFactoryViewRig rig;

    bool Open(const TBrokerVariant& v)
    {
        return defaults.IsValid() && rig.Start(v.type, HeldBlock(v, QByteArray())) && rig.Open()
               && rig.WaitForTransfers() && !rig.Modified();
    }
};

void VerifyHostQuestion(const TMessageBoxAnswerer& answerer, const QWidget* page)
{
    QCOMPARE(answerer.CountText(kHostQuestion), 1);
    const TMessageBoxAnswerer::TSeenBox* box = answerer.LastWithText(kHostQuestion);
    QVERIFY(box);
    QCOMPARE(box->icon, QMessageBox::Question);
    QCOMPARE(box->title, QString());
    QCOMPARE(box->informativeText, kHostDetails);
    QCOMPARE(box->buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box->defaultButton, QMessageBox::No);
    QVERIFY(box->parent == page);
}

void VerifyNothingWritten(const TFactoryViewRig& rig, const TBrokerVariant& v, const TMessageBoxAnswerer& answerer)
{
    QCOMPARE(familyrig::CountFrames(rig.sim.Log(), 16), 0);
    QCOMPARE(rig.OnInstrument(v.size).toHex(' '), HeldBlock(v).toHex(' '));
    QCOMPARE(answerer.CountText(kSaved), 0);
    // The factory values stay, to be saved or read over.
    QVERIFY(rig.Modified());
    for (TSettingsWidgetBase* page : rig.Pages()) {
        QVERIFY(page->isEnabled());
        QVERIFY(!page->IsTransferBusy());
        QVERIFY(FindButton(page, QStringLiteral("Сохранить"))->isEnabled());
    }
}

// The instrument holds the factory block the view saved, broker host `host`.
void VerifyFactoryBlockWritten(const TFactoryViewRig& rig, const TBrokerVariant& v, const QByteArray& host)
{
    const QByteArray written = rig.OnInstrument(v.size);
    QVERIFY(TrailerValid(written));
    QCOMPARE(written.mid(v.brokerAt, kBrokerSize).toHex(' '), FactoryBroker(host).toHex(' '));
    QVERIFY(!rig.Modified());
}

QByteArray DefaultsNamingBroker()
{
    return QByteArrayLiteral("[Defaults]\nBrokerHost=mqtt.plant.test\n");
}

} // namespace

Q_DECLARE_METATYPE(TFault)
Q_DECLARE_METATYPE(TAnswer)
Q_DECLARE_METATYPE(TSource)
Q_DECLARE_METATYPE(TThen)
Q_DECLARE_METATYPE(TClosedAt)

class TstCloudLink : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void emptyHostIsShownAndAskedAbout_data();
    void emptyHostIsShownAndAskedAbout();

    void knownHostAsksNothing_data();
    void knownHostAsksNothing();

    void hostKnownEmptyAsksNothing_data();
    void hostKnownEmptyAsksNothing();

    void brokenSaveLeavesHostUnknown_data();
    void brokenSaveLeavesHostUnknown();

    void transferStartedDuringQuestionKeepsSaveBack_data();
    void transferStartedDuringQuestionKeepsSaveBack();

    void viewClosedWhileAskingSendsNothing_data();
    void viewClosedWhileAskingSendsNothing();

    void closeRoadKeepsViewWhenHostDeclined_data();
    void closeRoadKeepsViewWhenHostDeclined();

    void plainBrokerFormAsksNothing_data();
    void plainBrokerFormAsksNothing();
};

void TstCloudLink::init()
{
    QLocale::setDefault(QLocale::c());
}

void TstCloudLink::emptyHostIsShownAndAskedAbout_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("page");
    QTest::addColumn<TFault>("fault");
    QTest::addColumn<TAnswer>("answer");

    for (int i = 0; i < int(std::size(kVariants)); ++i) {
        const TBrokerVariant& v = kVariants[i];
        QTest::addRow("%s, settings, exception, No", v.name) << i << 0 << TFault::Exception << TAnswer::No;
        QTest::addRow("%s, settings, silence, Yes", v.name) << i << 0 << TFault::Silence << TAnswer::Yes;
        QTest::addRow("%s, settings, host filled in", v.name) << i << 0 << TFault::Exception << TAnswer::FillIn;
        if (v.gateway) {
            QTest::addRow("%s, device list, exception, No", v.name) << i << 1 << TFault::Exception << TAnswer::No;
            QTest::addRow("%s, device list, exception, Yes", v.name) << i << 1 << TFault::Exception << TAnswer::Yes;
        }
    }
}

void TstCloudLink::emptyHostIsShownAndAskedAbout()
{
    QFETCH(int, variant);
    QFETCH(int, page);
    QFETCH(TFault, fault);
    QFETCH(TAnswer, answer);
    const TBrokerVariant& v = kVariants[variant];
    TResetAfterFailedRead view;
    QVERIFY(view.Open(v, fault, page));
    TFactoryViewRig& rig = view.rig;
    TMessageBoxAnswerer& answerer = view.answerer;
    TSettingsWidgetBase* saving = view.page;

    // Nothing told the view the instrument's host: the row is in sight.
    QTreeWidgetItem* row = HostRow(rig);
    QVERIFY(row);
    QVERIFY(!row->isHidden());
    QCOMPARE(row->text(1), QString());

    if (answer == TAnswer::FillIn) {
        rig.view->setCurrentWidget(rig.Pages().first());
        QVERIFY(familyrig::EditItem<QLineEdit>(row->treeWidget(), row,
                                               [](QLineEdit* edit) { edit->setText(QStringLiteral("mqtt.site.test")); }));
        rig.view->setCurrentWidget(saving);
    } else {
        answerer.Answer(answer == TAnswer::No ? QMessageBox::No : QMessageBox::Yes);
    }
    QTest::mouseClick(FindButton(saving, QStringLiteral("Сохранить")), Qt::LeftButton);

    switch (answer) {
    case TAnswer::No:
        QVERIFY(answerer.WaitForBoxes(2, 10000));
        QTest::qWait(300);
        QVERIFY(rig.WaitForTransfers());
        VerifyHostQuestion(answerer, saving);
        VerifyNothingWritten(rig, v, answerer);
        QVERIFY(!HostRow(rig)->isHidden());
        break;
    case TAnswer::Yes:
        QTRY_COMPARE_WITH_TIMEOUT(answerer.CountText(kSaved), 1, 15000);
        QVERIFY(rig.WaitForTransfers());
        VerifyHostQuestion(answerer, saving);
        VerifyFactoryBlockWritten(rig, v, QByteArray());
        QVERIFY(!HostRow(rig)->isHidden());
        break;
    case TAnswer::FillIn:
        QTRY_COMPARE_WITH_TIMEOUT(answerer.CountText(kSaved), 1, 15000);
        QVERIFY(rig.WaitForTransfers());
        QCOMPARE(answerer.CountText(kHostQuestion), 0);
        VerifyFactoryBlockWritten(rig, v, "mqtt.site.test");
        // Known now: the cloud form keeps it out of sight again, and a
        // further reset and save keep it.
        QVERIFY(HostRow(rig)->isHidden());
        QVERIFY(rig.ResetFrom(saving, answerer));
        QVERIFY(HostRow(rig)->isHidden());
        QTest::mouseClick(FindButton(saving, QStringLiteral("Сохранить")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.CountText(kSaved), 2, 15000);
        QVERIFY(rig.WaitForTransfers());
        QCOMPARE(answerer.CountText(kHostQuestion), 0);
        VerifyFactoryBlockWritten(rig, v, "mqtt.site.test");
        break;
    }
}

void TstCloudLink::knownHostAsksNothing_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<TSource>("source");

    for (int i = 0; i < int(std::size(kVariants)); ++i) {
        QTest::addRow("%s, host in defaults.ini, first read failed", kVariants[i].name) << i << TSource::DefaultsFile;
        QTest::addRow("%s, host read from the instrument", kVariants[i].name) << i << TSource::Read;
    }
}

void TstCloudLink::knownHostAsksNothing()
{
    QFETCH(int, variant);
    QFETCH(TSource, source);
    const TBrokerVariant& v = kVariants[variant];
    TDefaultsInUse defaults(source == TSource::DefaultsFile ? DefaultsNamingBroker() : QByteArray());
    QVERIFY(defaults.IsValid());

    TFactoryViewRig rig;
    QVERIFY(rig.Start(v.type, HeldBlock(v)));
    if (source == TSource::DefaultsFile)
        FailSettingsReads(rig, TFault::Exception);
    QVERIFY(rig.Open());
    QVERIFY(rig.WaitForTransfers());
    rig.sim.ClearFaults();
    QVERIFY(HostRow(rig));
    if (source == TSource::Read) {
        QVERIFY(!rig.Modified());
        QVERIFY(HostRow(rig)->isHidden());
    }

    TSettingsWidgetBase* page = rig.Pages().first();
    rig.view->setCurrentWidget(page);
    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    QVERIFY(rig.ResetFrom(page, answerer));
    QVERIFY(HostRow(rig)->isHidden());
    rig.sim.ClearLog();
    QTest::mouseClick(FindButton(page, QStringLiteral("Сохранить")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(answerer.CountText(kSaved), 1, 15000);
    QVERIFY(rig.WaitForTransfers());
    QCOMPARE(answerer.CountText(kHostQuestion), 0);
    QCOMPARE(answerer.Count(), 2);
    VerifyFactoryBlockWritten(rig, v, source == TSource::DefaultsFile ? QByteArray("mqtt.plant.test") : kHeldHost);
}

void TstCloudLink::hostKnownEmptyAsksNothing_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("page");
    QTest::addColumn<TThen>("then");

    for (int i = 0; i < int(std::size(kVariants)); ++i) {
        const TBrokerVariant& v = kVariants[i];
        QTest::addRow("%s, settings, save twice", v.name) << i << 0 << TThen::SaveAgain;
        QTest::addRow("%s, settings, reset and save", v.name) << i << 0 << TThen::ResetAndSave;
        if (v.gateway)
            QTest::addRow("%s, device list, save twice", v.name) << i << 1 << TThen::SaveAgain;
    }
}

// An instrument left off the cloud on purpose: its read says it holds no
// host, so there is no link for a save to cut and nothing to ask, however
// often it is saved; the factory values (no host in "defaults.ini") do not
// change that.
void TstCloudLink::hostKnownEmptyAsksNothing()
{
    QFETCH(int, variant);
    QFETCH(int, page);
    QFETCH(TThen, then);
    const TBrokerVariant& v = kVariants[variant];
    TReadWithoutHost view;
    QVERIFY(view.Open(v));
    TFactoryViewRig& rig = view.rig;
    QVERIFY(HostRow(rig));
    QVERIFY(!HostRow(rig)->isHidden());

    TSettingsWidgetBase* saving = rig.Pages().at(page);
    rig.view->setCurrentWidget(saving);
    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    if (then == TThen::ResetAndSave)
        QVERIFY(rig.ResetFrom(saving, answerer));
    rig.sim.ClearLog();
    for (int save = 1; save <= 2; ++save) {
        QTest::mouseClick(FindButton(saving, QStringLiteral("Сохранить")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.CountText(kSaved), save, 15000);
        QVERIFY(rig.WaitForTransfers());
        QCOMPARE(answerer.CountText(kHostQuestion), 0);
        const QByteArray written = rig.OnInstrument(v.size);
        QVERIFY(TrailerValid(written));
        QCOMPARE(written.mid(v.brokerAt + kHostAt, 32).toHex(' '), QByteArray(32, '\0').toHex(' '));
        if (then == TThen::ResetAndSave)
            VerifyFactoryBlockWritten(rig, v, QByteArray());
        else
            QCOMPARE(written.toHex(' '), HeldBlock(v, QByteArray()).toHex(' '));
    }
    QVERIFY(familyrig::CountFrames(rig.sim.Log(), 16) > 0);
}

void TstCloudLink::brokenSaveLeavesHostUnknown_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<TFault>("fault");
    QTest::addColumn<int>("page"); // where the reset and the second save are made

    for (int i = 0; i < int(std::size(kVariants)); ++i) {
        const TBrokerVariant& v = kVariants[i];
        QTest::addRow("%s, second exchange refused", v.name) << i << TFault::Exception << 0;
        QTest::addRow("%s, second exchange unanswered", v.name) << i << TFault::Silence << 0;
        if (v.gateway)
            QTest::addRow("%s, second exchange refused, device list", v.name) << i << TFault::Exception << 1;
    }
}

// An instrument read with no host, then given one by a save that broke off
// after its first exchange: it may hold the new host, the old none or a
// block cut in two, so nothing is known of its host any more. The factory
// values, which keep the host last read, then have an empty host again, and
// saving them asks as it would before anything was read.
void TstCloudLink::brokenSaveLeavesHostUnknown()
{
    QFETCH(int, variant);
    QFETCH(TFault, fault);
    QFETCH(int, page);
    const TBrokerVariant& v = kVariants[variant];
    TReadWithoutHost view;
    QVERIFY(view.Open(v));
    TFactoryViewRig& rig = view.rig;

    TSettingsWidgetBase* settings = rig.Pages().first();
    rig.view->setCurrentWidget(settings);
    QTreeWidgetItem* row = HostRow(rig);
    QVERIFY(row);
    QVERIFY(familyrig::EditItem<QLineEdit>(row->treeWidget(), row,
                                           [](QLineEdit* edit) { edit->setText(QStringLiteral("mqtt.site.test")); }));
    QVERIFY(rig.Modified());

    // The first exchange is taken and answered, the second is not.
    const int second = TFactoryViewRig::kBlockRegister + kBytesPerExchange / 2;
    if (fault == TFault::Exception)
        rig.sim.SetException(16, second, 4);
    else
        rig.Silence(16, second);
    rig.sim.ClearLog();
    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    QSignalSpy ended(settings, &TSettingsWidgetBase::MakeSettingsEnable);
    QTest::mouseClick(FindButton(settings, QStringLiteral("Сохранить")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    QVERIFY(rig.WaitForTransfers());
    QCOMPARE(familyrig::CountFrames(rig.sim.Log(), 16, TFactoryViewRig::kBlockRegister), 1);
    QVERIFY(familyrig::CountFrames(rig.sim.Log(), 16, second) > 0);
    QCOMPARE(answerer.CountText(kBrokenSave), 1);
    QCOMPARE(answerer.CountText(kSaved), 0);
    QCOMPARE(answerer.CountText(kHostQuestion), 0);
    QVERIFY(settings->IsInstrumentBlockBroken());
    rig.sim.ClearFaults();

    TSettingsWidgetBase* saving = rig.Pages().at(page);
    rig.view->setCurrentWidget(saving);
    QVERIFY(rig.ResetFrom(saving, answerer));
    // The host last read: none.
    QCOMPARE(HostRow(rig)->text(1), QString());
    const QByteArray held = rig.OnInstrument(v.size);
    rig.sim.ClearLog();

    answerer.Answer(QMessageBox::No);
    const int boxesBefore = answerer.Count();
    QTest::mouseClick(FindButton(saving, QStringLiteral("Сохранить")), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(boxesBefore + 1, 10000));
    QTest::qWait(300);
    QVERIFY(rig.WaitForTransfers());
    VerifyHostQuestion(answerer, saving);
    QCOMPARE(answerer.Count(), boxesBefore + 1);
    QCOMPARE(familyrig::CountFrames(rig.sim.Log(), 16), 0);
    QCOMPARE(rig.OnInstrument(v.size).toHex(' '), held.toHex(' '));
    QVERIFY(rig.Modified());
}

void TstCloudLink::transferStartedDuringQuestionKeepsSaveBack_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<bool>("closing"); // saved from the close question
    for (int i = 0; i < int(std::size(kVariants)); ++i) {
        if (!kVariants[i].gateway)
            continue;
        QTest::addRow("%s, save button", kVariants[i].name) << i << false;
        QTest::addRow("%s, close", kVariants[i].name) << i << true;
    }
}

// The host question runs its own event loop, in which a read of another page
// on the same block can start. The save asked for before must then not go
// out beside it: the block is the read's until it ends. A close waits for
// that read, which leaves nothing to save, and then lets the window go.
void TstCloudLink::transferStartedDuringQuestionKeepsSaveBack()
{
    QFETCH(int, variant);
    QFETCH(bool, closing);
    const TBrokerVariant& v = kVariants[variant];
    TResetAfterFailedRead view;
    QVERIFY(view.Open(v, TFault::Exception, 0));
    TFactoryViewRig& rig = view.rig;
    TMessageBoxAnswerer& answerer = view.answerer;
    TSettingsWidgetBase* other = rig.Pages().at(1);
    // Still running when the question is answered: the instrument holds its
    // answer to the read's first frame until the box's answer has been
    // taken, and answers at once a frame that comes after that.
    rig.sim.Hold(3, TFactoryViewRig::kBlockRegister);
    QSignalSpy closed(rig.window.get(), &TWorkWindow::windowClosed);

    bool readRunning = false;
    answerer.WhileOpen(kHostQuestion, [&] {
        FindButton(other, QStringLiteral("Читать"))->click();
        readRunning = QTest::qWaitFor([other] { return other->IsTransferBusy(); }, 5000);
        // Runs from the event loop, once the code that asked has taken the
        // answer the box is about to get.
        QMetaObject::invokeMethod(
            qApp, [&rig] { rig.sim.Release(3, TFactoryViewRig::kBlockRegister); }, Qt::QueuedConnection);
    });
    const int boxesBefore = answerer.Count();
    QStringList asked = {kHostQuestion, kReadQuestion};
    if (closing)
        asked.prepend(kSaveQuestion);
    // Every question Yes: save, without the host, and read over the unsaved
    // factory values.
    for (int i = 0; i < asked.size(); ++i)
        answerer.Answer(QMessageBox::Yes);
    if (closing) {
        QVERIFY(!rig.window->close());
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 15000);
    } else {
        QTest::mouseClick(FindButton(view.page, QStringLiteral("Сохранить")), Qt::LeftButton);
        QVERIFY(answerer.WaitForBoxes(boxesBefore + int(asked.size()), 10000));
        QVERIFY(rig.WaitForTransfers());
        QTest::qWait(300);
        QVERIFY(rig.WaitForTransfers());
        // The view shows what the read found.
        QVERIFY(!rig.Modified());
        QVERIFY(HostRow(rig)->isHidden());
    }
    QVERIFY(readRunning);

    QCOMPARE(answerer.Texts().mid(boxesBefore), asked);
    QCOMPARE(familyrig::CountFrames(rig.sim.Log(), 16), 0);
    QVERIFY(rig.CountReads() > 0);
    QCOMPARE(rig.OnInstrument(v.size).toHex(' '), HeldBlock(v).toHex(' '));
}

void TstCloudLink::viewClosedWhileAskingSendsNothing_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<TClosedAt>("closedAt");

    for (int i = 0; i < int(std::size(kVariants)); ++i) {
        const char* name = kVariants[i].name;
        QTest::addRow("%s, save button, closed at the host question", name) << i << TClosedAt::SaveHost;
        QTest::addRow("%s, close, closed again at the host question", name) << i << TClosedAt::CloseHost;
        QTest::addRow("%s, close, closed again at the save question", name) << i << TClosedAt::CloseSave;
    }
}

// A question on the way to a save is modal, yet what is posted meanwhile is
// still delivered in its event loop, a close among them; that close goes
// through when its own question is answered No. Once the view has gone, no
// answer to the question still open may send its block.
void TstCloudLink::viewClosedWhileAskingSendsNothing()
{
    QFETCH(int, variant);
    QFETCH(TClosedAt, closedAt);
    const TBrokerVariant& v = kVariants[variant];
    TResetAfterFailedRead view;
    QVERIFY(view.Open(v, TFault::Exception, 0));
    TFactoryViewRig& rig = view.rig;
    TMessageBoxAnswerer& answerer = view.answerer;
    QSignalSpy closed(rig.window.get(), &TWorkWindow::windowClosed);
    const int boxesBefore = answerer.Count();

    // On the close road the work window is in the middle of its own close,
    // which lets no second one through to the view: that reaches the view
    // directly.
    QWidget* closing = closedAt == TClosedAt::SaveHost ? static_cast<QWidget*>(rig.window.get()) : rig.view;
    bool closedMeanwhile = false;
    answerer.WhileOpen(closedAt == TClosedAt::CloseSave ? kSaveQuestion : kHostQuestion, [&] {
        QCloseEvent close;
        QCoreApplication::sendEvent(closing, &close);
        closedMeanwhile = close.isAccepted();
    });
    // Every question on the save road Yes, the close's own No.
    QStringList asked;
    switch (closedAt) {
    case TClosedAt::SaveHost:
        asked = {kHostQuestion, kSaveQuestion};
        answerer.Answer(QMessageBox::Yes);
        answerer.Answer(QMessageBox::No);
        QTest::mouseClick(FindButton(view.page, QStringLiteral("Сохранить")), Qt::LeftButton);
        break;
    case TClosedAt::CloseHost:
        asked = {kSaveQuestion, kHostQuestion, kSaveQuestion};
        answerer.Answer(QMessageBox::Yes);
        answerer.Answer(QMessageBox::Yes);
        answerer.Answer(QMessageBox::No);
        QVERIFY(rig.window->close());
        break;
    case TClosedAt::CloseSave:
        // Yes to the host question too, should it come: with the view gone
        // it has nothing left to ask about.
        asked = {kSaveQuestion, kSaveQuestion};
        answerer.Answer(QMessageBox::Yes);
        answerer.Answer(QMessageBox::No);
        answerer.Answer(QMessageBox::Yes);
        QVERIFY(rig.window->close());
        break;
    }
    QVERIFY(answerer.WaitForBoxes(boxesBefore + int(asked.size()), 10000));
    QTest::qWait(300);
    QVERIFY(rig.WaitForTransfers());

    QVERIFY(closedMeanwhile);
    QCOMPARE(answerer.Texts().mid(boxesBefore), asked);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(familyrig::CountFrames(rig.sim.Log(), 16), 0);
    QCOMPARE(rig.OnInstrument(v.size).toHex(' '), HeldBlock(v).toHex(' '));
    QVERIFY(!rig.view->isVisible());

    // Gone for good: a further close of its window has nothing to ask about.
    answerer.Answer(QMessageBox::Yes);
    answerer.Answer(QMessageBox::Yes);
    rig.window->close();
    QTest::qWait(300);
    QVERIFY(rig.WaitForTransfers());
    QCOMPARE(answerer.Texts().mid(boxesBefore), asked);
    QCOMPARE(familyrig::CountFrames(rig.sim.Log(), 16), 0);
}

void TstCloudLink::closeRoadKeepsViewWhenHostDeclined_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("page");

    for (int i = 0; i < int(std::size(kVariants)); ++i) {
        QTest::addRow("%s, settings tab", kVariants[i].name) << i << 0;
        if (kVariants[i].gateway)
            QTest::addRow("%s, device list tab", kVariants[i].name) << i << 1;
    }
}

void TstCloudLink::closeRoadKeepsViewWhenHostDeclined()
{
    QFETCH(int, variant);
    QFETCH(int, page);
    const TBrokerVariant& v = kVariants[variant];
    TResetAfterFailedRead view;
    QVERIFY(view.Open(v, TFault::Exception, page));
    TFactoryViewRig& rig = view.rig;
    TMessageBoxAnswerer& answerer = view.answerer;
    TSettingsWidgetBase* saving = view.page;
    QSignalSpy closed(rig.window.get(), &TWorkWindow::windowClosed);

    // Save on close, then decline saving without the host.
    answerer.Answer(QMessageBox::Yes);
    answerer.Answer(QMessageBox::No);
    QVERIFY(!rig.window->close());
    QTest::qWait(300);
    QVERIFY(rig.WaitForTransfers());
    QCOMPARE(answerer.CountText(kSaveQuestion), 1);
    VerifyHostQuestion(answerer, saving);
    QCOMPARE(closed.count(), 0);
    QVERIFY(rig.window->isVisible());
    QVERIFY(rig.view->isEnabled());
    VerifyNothingWritten(rig, v, answerer);

    // Closed again and saved without the host: the block goes, the view
    // closes.
    answerer.Answer(QMessageBox::Yes);
    answerer.Answer(QMessageBox::Yes);
    rig.window->close();
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 15000);
    QCOMPARE(answerer.CountText(kHostQuestion), 2);
    QCOMPARE(answerer.CountText(kSaved), 1);
    VerifyFactoryBlockWritten(rig, v, QByteArray());
}

void TstCloudLink::plainBrokerFormAsksNothing_data()
{
    QTest::addColumn<int>("variant");
    for (int i = 0; i < int(std::size(kPlainVariants)); ++i)
        QTest::addRow("%s", kPlainVariants[i].name) << i;
}

// Without the cloud option the host row is always in sight: an empty host
// is seen where it is, and the save goes as it did.
void TstCloudLink::plainBrokerFormAsksNothing()
{
    QFETCH(int, variant);
    const TBrokerVariant& v = kPlainVariants[variant];
    TResetAfterFailedRead view;
    QVERIFY(view.Open(v, TFault::Exception, 0));
    QVERIFY(HostRow(view.rig));
    QVERIFY(!HostRow(view.rig)->isHidden());

    QTest::mouseClick(FindButton(view.page, QStringLiteral("Сохранить")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view.answerer.CountText(kSaved), 1, 15000);
    QVERIFY(view.rig.WaitForTransfers());
    QCOMPARE(view.answerer.CountText(kHostQuestion), 0);
    VerifyFactoryBlockWritten(view.rig, v, QByteArray());
}

QTEST_MAIN(TstCloudLink)
#include "tst_cloudlink.moc"
