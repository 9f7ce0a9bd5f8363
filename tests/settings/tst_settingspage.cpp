/*
 * Drives a settings page built on TSettingsWidgetBase against a simulated Modbus instrument and
 * compares the block in memory, the register frames on the wire, the order of signals, the buttons
 * and the message boxes. A typical test puts an image into the simulator that init started, makes
 * a client and a TTestHost, then calls a page slot or clicks a button. The page moves bytes
 * between the instrument and the host's working block; the host logs its signals directly, while
 * queued handlers copy working to saved and count finished transfers. WaitForEnd waits for that
 * count, which runs on for the life of a host, so a second transfer is awaited with WaitForEnd(2).
 * The client is declared before the host in the tests, so that it outlives the page using it.
 */
#include <QtTest/QtTest>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <cstring>
#include <memory>
#include <vector>

#include "support/AnswerTimeout.h"
#include "support/InstrumentSimulator.h"
#include "support/MemoryImage.h"
#include "support/MessageBoxAnswerer.h"
#include "support/ReleaseWhenWaiting.h"
#include "app/Resources.h"
#include "modbus/ModbusClientSerial.h"
#include "modbus/ModbusClientTcpip.h"
#include "settings/TGlobalSettingsDelegate.h"
#include "settings/TSettingsItemsGroup.h"
#include "settings/TSettingsTreewidget.h"
#include "settings/TSettingsWidgetBase.h"
#include "widgets/TButton.h"
#include "widgets/TLabel.h"

namespace {

// Holding register at which the page's block starts. TTestPage passes no register to its base
// class; pageLayoutAndRequest checks that the request uses this same number, and the images placed
// in the simulator depend on it.
constexpr int kBlockRegister = 2000;

// Shows the first two 32-bit fields of a block; the first is edited with a
// line edit and stored straight into the block.
class TBlockGroup : public TSettingsItemsGroup
{
public:
    // In the initializer list, block(block) sets the member from the parameter of the same name.
    // The group keeps the bare pointer and owns no memory, so the block has to outlive the tree.
    TBlockGroup(uint8_t* block, QTreeWidget* tree)
        : TSettingsItemsGroup(new QTreeWidgetItem(tree, {QStringLiteral("Block"), QString()}), tree)
        , block(block)
    {
        // Creation order fixes the row numbers under node: first is row 0 and second is row 1. The
        // three editor methods below recognise the editable field by row 0. Both items belong to
        // the tree through their parent.
        first = new QTreeWidgetItem(node, {QStringLiteral("first"), QString()});
        second = new QTreeWidgetItem(node, {QStringLiteral("second"), QString()});
    }

    void UpdateView() override
    {
        // The text shown is rebuilt from the block here, so bytes changed behind the view's back,
        // as SetWorking does, appear only after the page has been told to show them.
        SetState(true, true, QIcon(QString()), QString());
        node->setExpanded(true);
        first->setText(1, QString::number(ReadLeUint32(Bytes(), 0)));
        second->setText(1, QString::number(ReadLeUint32(Bytes(), 4)));
    }

    QWidget* CreateEditor(QWidget* parent, const QModelIndex& index) const override
    {
        // Null makes the view open no editor, so the second field stays read-only even though its
        // item may carry the editable flag.
        return index.row() == 0 ? new QLineEdit(parent) : nullptr;
    }

    bool SetEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        // Returning false tells the delegate that this group did not handle the editor. The cast
        // gives null for a null editor or another widget type, so both end here as well.
        if (!line || index.row() != 0)
            return false;
        line->setText(index.data(Qt::EditRole).toString());
        return true;
    }

    bool SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || index.row() != 0)
            return false;
        // toUInt gives 0 for text that is not an unsigned 32-bit number, so such input is stored
        // as 0 in the block while the item keeps the text as typed.
        const uint32_t value = line->text().toUInt();
        model->setData(index, line->text(), Qt::EditRole);
        // Copies the value in the machine's own byte order, which matches ReadLeUint32 on a
        // little-endian machine: 4242 is 0x1092 and lies in the block as 92 10 00 00. Nothing is
        // written to the trailer here; it is renewed when the page saves.
        std::memcpy(block, &value, sizeof value);
        return true;
    }

    // A deep copy of the two fields shown, so the block has to be at least 8 bytes long. The
    // smallest block in these tests has 24.
    QByteArray Bytes() const { return QByteArray(reinterpret_cast<const char*>(block), 8); }

    uint8_t* block;
    QTreeWidgetItem* first;
    QTreeWidgetItem* second;
};

// Joins the group and the delegate in one tree. The group is registered twice, with the delegate
// so that its editor methods are used, and in the groups list of the base class.
class TBlockTree : public TSettingsTreewidget
{
public:
    TBlockTree(uint8_t* block, QWidget* parent)
        : TSettingsTreewidget(parent)
    {
        group = new TBlockGroup(block, this);
        // Setting an item delegate does not pass ownership to the view in Qt, so the tree is made
        // its parent to have it deleted along with the tree.
        auto* delegate = new TGlobalSettingsDelegate(this);
        delegate->AddItemsGroup(group);
        setItemDelegate(delegate);
        groups.append(group);
    }

    TBlockGroup* group;
};

// A settings page as the family pages build it, with its members opened to
// the test.
class TTestPage : public TSettingsWidgetBase
{
public:
    // The two flags exist for special cases: withView false gives a page that has only its alert
    // label to report on, and capChunks false leaves the request as the base class built it, so
    // that pageLayoutAndRequest can check the untouched values.
    TTestPage(ModbusClientBase* client, uint8_t* block, int size, QWidget* parent, bool withView = true,
              bool capChunks = true)
        : TSettingsWidgetBase(client, block, size, parent)
    {
        if (withView) {
            // Created without a parent and handed over at once; SetSettingsWidget puts it into the
            // page's layout, which is where pageLayoutAndRequest finds it at index 0.
            tree = new TBlockTree(block, nullptr);
            SetSettingsWidget(tree);
        }
        // 224 bytes are 112 registers, the largest frame the tests expect. A block of 832 bytes
        // therefore travels in four exchanges of 112, 112, 112 and 80 registers, while a 24-byte
        // block keeps a single exchange of 12.
        if (capChunks)
            request->bytesPerRequest = uint32_t(qMin(size, 224));
    }

    using TSettingsWidgetBase::alertLabel;
    using TSettingsWidgetBase::buttonLayout;
    using TSettingsWidgetBase::mainLayout;
    using TSettingsWidgetBase::readButton;
    using TSettingsWidgetBase::request;
    using TSettingsWidgetBase::resetButton;
    using TSettingsWidgetBase::saveButton;
    using TSettingsWidgetBase::settingsData;
    using TSettingsWidgetBase::settingsSize;
    using TSettingsWidgetBase::view;

    // Stays null when the page is built without a view, so tests that pass withView false must not
    // go through it.
    TBlockTree* tree = nullptr;
};

// A small family view: a working and a saved copy of one block, the page's
// question answered directly, every signal logged in emission order.
class TTestHost : public QWidget
{
public:
    // Both copies start as zeros and are therefore equal, so a read on a fresh host asks no
    // question until a test changes working. The vectors keep their size for life, because the
    // page holds a pointer into working.
    TTestHost(ModbusClientBase* client, int size, bool withView = true)
        : working(size_t(size), 0)
        , saved(size_t(size), 0)
    {
        resize(700, 500);
        auto* layout = new QVBoxLayout(this);
        page = new TTestPage(client, working.data(), size, this, withView);
        layout->addWidget(page);
        // The page passes a bool by reference and reads the answer when the emit returns. That
        // works only with a direct connection; a queued one would answer too late, and Qt cannot
        // queue a non-const reference.
        QObject::connect(page, &TSettingsWidgetBase::AreModifed, this, [this](bool& modifed) {
            log << QStringLiteral("AreModifed");
            modifed = working != saved;
        }, Qt::DirectConnection);
        QObject::connect(page, &TSettingsWidgetBase::MakeSettingsDisable, this, [this] {
            log << QStringLiteral("MakeSettingsDisable");
            // Records the cursor at the moment of the signal: -1 means that no override was set,
            // while the initial -2 means that the signal never came.
            cursorAtDisable = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1;
        }, Qt::DirectConnection);
        QObject::connect(page, &TSettingsWidgetBase::SettingsUpdate, this, [this](void* data, uint32_t size) {
            log << QStringLiteral("SettingsUpdate");
            updateData = data;
            updateSize = size;
            // Copies the bytes at once, since a direct slot sees the block exactly as the page
            // announces it, before the queued handler or a later transfer can change anything.
            imageAtUpdate = QByteArray(static_cast<const char*>(data), int(size));
        }, Qt::DirectConnection);
        QObject::connect(page, &TSettingsWidgetBase::MakeSettingsEnable, this,
                         [this] { log << QStringLiteral("MakeSettingsEnable"); }, Qt::DirectConnection);
        QObject::connect(page, &TSettingsWidgetBase::SettingsDefault, this,
                         [this] { log << QStringLiteral("SettingsDefault"); }, Qt::DirectConnection);
        // What the family does with a successful transfer, queued as there.
        QObject::connect(page, &TSettingsWidgetBase::SettingsUpdate, this, [this](void*, uint32_t) {
            // A queued slot can run while a message box is open, because the box spins its own
            // event loop. The flag records whether that happened, which saveMessageAndSignalOrder
            // relies on.
            modalDuringUpdateHandler = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
            // From here on AreModifed answers false, so a read that follows a successful transfer
            // asks nothing unless the test changes working again.
            saved = working;
            page->ShowSettings();
        }, Qt::QueuedConnection);
        // A transfer has ended for the test once the family has taken all of
        // it: the end is the page's last signal of a transfer, and queued
        // after the rest, so this runs after every handler of that transfer.
        QObject::connect(page, &TSettingsWidgetBase::MakeSettingsEnable, this, [this] { ++enables; },
                         Qt::QueuedConnection);
    }

    // The page and an editor still open on it write into the blocks as they
    // go, so they go first.
    ~TTestHost() override { delete page; }

    QByteArray Working() const { return QByteArray(reinterpret_cast<const char*>(working.data()), int(working.size())); }
    // Settings in the block, as a read or the reset puts them there; the
    // page is told, as the family view tells it.
    void SetWorking(const QByteArray& image)
    {
        // A failed comparison marks the test as failed but returns only from this helper, not from
        // the calling test. It also keeps memcpy from running past either buffer when the sizes
        // differ.
        QCOMPARE_EQ(size_t(image.size()), working.size());
        std::memcpy(working.data(), image.constData(), working.size());
        page->ShowSettings();
    }

    // Count is a total since the host was built, not the number of further transfers. The default
    // limit leaves room for three attempts at one chunk that each run into the 3000 ms timeout set
    // in TcpClient, about 9 seconds.
    bool WaitForEnd(int count = 1, int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        // qWait runs the event loop, without which neither the client's answer nor the queued
        // handlers would be delivered. The condition is tested once more after the loop, so an end
        // that arrives in the last wait still counts.
        while (enables < count && !deadline.hasExpired())
            QTest::qWait(5);
        return enables >= count;
    }

    std::vector<uint8_t> working;
    std::vector<uint8_t> saved;
    TTestPage* page;
    QStringList log;
    // Counts failed transfers too, because MakeSettingsEnable ends both kinds. Tests tell success
    // from failure by SettingsUpdate in the log.
    int enables = 0;   // transfer ends the family has wholly taken
    int cursorAtDisable = -2;
    void* updateData = nullptr;
    uint32_t updateSize = 0;
    QByteArray imageAtUpdate;
    bool modalDuringUpdateHandler = false;
};

// Opens the editor of the block's first field as a user would and types
// `text` into it, leaving it open; false when no editor opened.
bool TypeInFirstField(TTestPage* page, const QString& text)
{
    // Needs a page built with a view, and one whose block is filled, since the view is disabled
    // before that.
    TBlockTree* tree = page->tree;
    QTreeWidgetItem* row = tree->group->first;
    tree->setCurrentItem(row, 1);
    // editItem reports no result, so the editor is looked up through indexWidget afterwards; a
    // null there means that the view refused to edit.
    tree->editItem(row, 1);
    auto* editor = qobject_cast<QLineEdit*>(tree->indexWidget(tree->indexFromItem(row, 1)));
    if (!editor)
        return false;
    // Sets the text without pressing Enter or moving the focus, so the value exists in the editor
    // alone and the block still holds the old one. The save and read tests depend on this state.
    editor->setText(text);
    return true;
}

// A memory image of `bytes` bytes (trailer included) with distinct values,
// its trailer valid.
QByteArray PatternImage(int bytes, uint32_t seed)
{
    // The body has bytes - 4 bytes and the trailer adds the last four: for 24 bytes, i takes 0, 4,
    // 8, 12 and 16, giving five values. The size has to be a multiple of 4. The products wrap
    // modulo 2^32, which is well defined for uint32_t, and different seeds give different images.
    QByteArray image;
    for (int i = 0; i < bytes - 4; i += 4)
        image += LeUint32(seed * 2654435761u + uint32_t(i) * 40503u);
    return WithCrc32Trailer(image);
}

// Reduces a logged frame to what the tests compare, so that whole sequences of frames can be
// checked in one QCOMPARE against a short literal list.
struct TFrameShape
{
    int function;
    int first;
    int count;
    // QList needs this to compare two lists element by element.
    bool operator==(const TFrameShape& o) const
    {
        return function == o.function && first == o.first && count == o.count;
    }
};

QList<TFrameShape> Shapes(const QList<TLoggedFrame>& frames)
{
    QList<TFrameShape> shapes;
    for (const TLoggedFrame& f : frames)
        shapes.append({f.Function(), f.FirstRegister(), f.Count()});
    return shapes;
}

// Element-wise list comparison prints each frame as function@register x count.
char* toString(const TFrameShape& s)
{
    // QtTest releases the returned text with delete[], which fits the new[] inside qstrdup. A read
    // of 112 registers from 2000 prints as 3@2000x112.
    return qstrdup((QByteArray::number(s.function) + '@' + QByteArray::number(s.first) + 'x' +
                    QByteArray::number(s.count)).constData());
}

} // namespace


// QtTest calls init and cleanup around each data row as well as around each plain test, so rows
// share neither a simulator nor logged frames or boxes. A slot whose name ends in _data fills the
// table for the test of the same name.
class TstSettingsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageLayoutAndRequest();

    void storeAndCheckCrc_data();
    void storeAndCheckCrc();
    void trailerPlacement_data();
    void trailerPlacement();
    void writeStoresTrailer();
    void flippedBitIsNotFound_data();
    void flippedBitIsNotFound();

    void chunking_data();
    void chunking();
    void failedReadLeavesBlock_data();
    void failedReadLeavesBlock();
    void failedWrite();
    void noViewStillReportsErrors();
    void unfilledBlockIsNeverSaved_data();
    void unfilledBlockIsNeverSaved();
    void heldImageIsTheLastTransfersOnly_data();
    void heldImageIsTheLastTransfersOnly();

    void readQuestion_data();
    void readQuestion();
    void resetQuestion_data();
    void resetQuestion();
    void saveMessageAndSignalOrder();
    void readSignalOrder();
    void existingOverrideCursorIsNotStacked();

    void busyIsKnownAtOnce();
    void doublePressQueuesOnce();
    void otherPageCompletionIgnored();
    void openEditorCommittedBeforeSave();
    void saveAskedFirst_data();
    void saveAskedFirst();
    void openEditorCountsAsModified();
    void destroyedPageWithdrawsQueuedRequest();
    void destroyedPageDuringExchange_data();
    void destroyedPageDuringExchange();

    void readOverRtu();

private:
    std::unique_ptr<ModbusClientTcpip> TcpClient();
    // A test that shows boxes says how to answer them; any other box is
    // declined at once and fails the test that showed it.
    TMessageBoxAnswerer& ExpectBoxes(QMessageBox::StandardButton answer);

    // Replaced in init for each run; readOverRtu exchanges it for one on a serial line. A client
    // has to be gone or idle before cleanup destroys it, which holds because the tests keep their
    // clients as locals.
    std::unique_ptr<TInstrumentSimulator> sim;
    std::unique_ptr<TMessageBoxAnswerer> boxes;
    // Decides in cleanup whether boxes count as strays. It is set by ExpectBoxes alone and cleared
    // in init.
    bool boxesExpected = false;
};

void TstSettingsPage::initTestCase()
{
    // Runs once before the tests. The alert picture and the read button's icon are resources, and
    // pageLayoutAndRequest checks that the icon is not null.
    InitResources();
    // Fixes the default locale so that number formatting does not depend on the machine running
    // the tests.
    QLocale::setDefault(QLocale::c());
}

void TstSettingsPage::init()
{
    // No is the cautious answer: an unexpected question about lost changes stops the read, and
    // cleanup then reports the box.
    boxes = std::make_unique<TMessageBoxAnswerer>(QMessageBox::No);
    boxesExpected = false;
    sim = std::make_unique<TInstrumentSimulator>();
    QVERIFY(sim->StartTcp());
}

TMessageBoxAnswerer& TstSettingsPage::ExpectBoxes(QMessageBox::StandardButton answer)
{
    // The new answerer starts its count at zero, so boxes are counted from this call on. The
    // returned reference is valid until the next call or until cleanup, which destroys the
    // answerer.
    boxes = std::make_unique<TMessageBoxAnswerer>(answer);
    boxesExpected = true;
    return *boxes;
}

void TstSettingsPage::cleanup()
{
    // The count is taken before the answerer is destroyed but compared last, because a failing
    // QCOMPARE returns at once and would skip the rest of the clearing up.
    const int stray = boxesExpected ? 0 : boxes->Count();
    boxes.reset();
    sim.reset();
    // Override cursors form a stack that belongs to the application, so one left by a test that
    // broke off would spoil the cursor checks of the next. The loop empties the whole stack.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QCOMPARE(stray, 0);
}

std::unique_ptr<ModbusClientTcpip> TstSettingsPage::TcpClient()
{
    ModbusClientTcpip::TSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    // The port is asked from the running simulator, so StartTcp must have succeeded first; init
    // makes sure of that.
    settings.port = sim->TcpPort();
    settings.timeoutMs = 3000;
    auto client = std::make_unique<ModbusClientTcpip>(settings);
    client->SetAddressAndMode(0x01F7);
    return client;
}

void TstSettingsPage::pageLayoutAndRequest()
{
    auto client = TcpClient();
    std::vector<uint8_t> block(48, 0);
    // The block is declared before the page and so outlives it. The last argument switches off the
    // 224-byte cap, to see the base class's own choice of one exchange for all 48 bytes.
    TTestPage page(client.get(), block.data(), 48, nullptr, true, false);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QCOMPARE(page.request->function, uint8_t(3));
    QCOMPARE(page.request->startRegister, uint16_t(kBlockRegister));
    QCOMPARE(page.request->size, 48);
    QCOMPARE(page.request->attempts, 3);
    QCOMPARE(page.request->bytesPerRequest, 48u);
    QCOMPARE(page.settingsData, static_cast<void*>(block.data()));
    QCOMPARE(page.settingsSize, 48);

    // isHidden looks at the widget's own state and is meaningful even when its window was never
    // shown, whereas isVisible needs shown parents. Tests that check isVisible therefore show the
    // window first.
    QVERIFY(page.alertLabel->isHidden());
    QCOMPARE(page.alertLabel->property("labeltype").toInt(), 3);
    QCOMPARE(page.mainLayout->indexOf(page.tree), 0);
    QVERIFY(page.tree->isVisible());

    // Button row: spacer first, then reset, read, save.
    QCOMPARE(page.buttonLayout->count(), 4);
    QVERIFY(page.buttonLayout->itemAt(0)->spacerItem());
    const QList<TButton*> buttons = {page.resetButton, page.readButton, page.saveButton};
    const QStringList texts = {QStringLiteral("Сбросить"), QStringLiteral("Читать"), QStringLiteral("Сохранить")};
    const QList<int> types = {0, 0, 2};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(page.buttonLayout->itemAt(i + 1)->widget(), static_cast<QWidget*>(buttons[i]));
        QCOMPARE(buttons[i]->text(), texts[i]);
        QCOMPARE(buttons[i]->property("buttype").toInt(), types[i]);
        // Nothing to save before the block holds settings.
        QCOMPARE(buttons[i]->isEnabled(), buttons[i] != page.saveButton);
    }
    QVERIFY(page.resetButton->icon().isNull());
    QVERIFY(!page.readButton->icon().isNull());
    QVERIFY(!page.IsTransferBusy());
}

void TstSettingsPage::storeAndCheckCrc_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("24") << 24;
    QTest::newRow("832") << 832;
    QTest::newRow("2200") << 2200;
}

void TstSettingsPage::storeAndCheckCrc()
{
    // The trailer is made on what a save sends and checked on what a read
    // brings, at every block size the families use.
    QFETCH(int, size);
    auto client = TcpClient();
    TTestHost host(client.get(), size);
    QByteArray block = PatternImage(size, 77);
    // Clears the trailer, so the later match with PatternImage proves that the save computed it
    // and did not just pass on the one already there.
    block.replace(size - 4, 4, LeUint32(0));
    host.SetWorking(block);
    ExpectBoxes(QMessageBox::Ok);
    host.page->OnSaveSettingsClick();
    QVERIFY(host.WaitForEnd());
    // The trailer matches an independent CRC over the image as it lies in
    // memory, and only the trailer changed.
    QCOMPARE(sim->HoldingImage(kBlockRegister, size), PatternImage(size, 77));
    QCOMPARE(host.Working(), PatternImage(size, 77));

    host.page->OnReadSettingsClick();
    // No question comes up here although the block was changed before the save: the queued
    // SettingsUpdate handler has made saved equal to working.
    QVERIFY(host.WaitForEnd(2));
    QCOMPARE(host.log.count(QStringLiteral("SettingsUpdate")), 2);

    // One bit off anywhere, and the read is not taken.
    QByteArray flipped = PatternImage(size, 77);
    // Lies in the data and not in the trailer at the sizes used: byte 8 of 24, byte 277 of 832 and
    // byte 733 of 2200. The mask changes exactly one bit.
    flipped[size / 3] = char(flipped[size / 3] ^ 0x10);
    sim->SetHoldingImage(kBlockRegister, flipped);
    host.page->OnReadSettingsClick();
    QVERIFY(host.WaitForEnd(3));
    // Still two, one from the save and one from the good read; the rejected read emitted none.
    QCOMPARE(host.log.count(QStringLiteral("SettingsUpdate")), 2);
    QVERIFY(host.page->alertLabel->text().contains(QStringLiteral("Настройки не найдены")));
    QCOMPARE(host.Working(), PatternImage(size, 77));
}

void TstSettingsPage::trailerPlacement_data()
{
    QTest::addColumn<QVector<uint16_t>>("registers");
    QTest::addColumn<uint16_t>("crcHigh");
    QTest::addColumn<uint16_t>("crcLow");
    // The trailer takes the last two registers, high half first: for the registers 1 to 10 the
    // 32-bit CRC is 0xC211AFF7, so register 11 holds 0xC211 and register 12 holds 0xAFF7.
    QTest::newRow("1..10") << QVector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << uint16_t(0xC211) << uint16_t(0xAFF7);
    QTest::newRow("zeros") << QVector<uint16_t>(10, 0) << uint16_t(0x4E26) << uint16_t(0x540F);
}

void TstSettingsPage::trailerPlacement()
{
    QFETCH(QVector<uint16_t>, registers);
    QFETCH(uint16_t, crcHigh);
    QFETCH(uint16_t, crcLow);
    // The memory image: each 32-bit value holds the pair (high register,
    // low register), stored little-endian.
    QByteArray body;
    for (int i = 0; i < registers.size(); i += 2)
        body += LeUint32(uint32_t(registers[i]) << 16 | registers[i + 1]);
    const QByteArray image = WithCrc32Trailer(body);
    const QVector<uint16_t> expected = registers + QVector<uint16_t>{crcHigh, crcLow};
    QCOMPARE(ImageToRegisters(image), expected);

    sim->SetHoldingImage(kBlockRegister, image);
    auto client = TcpClient();
    TTestHost host(client.get(), 24);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // A filling that differs from both images, so that a read which changed nothing would be
    // noticed.
    host.SetWorking(QByteArray(24, '\x5A'));
    // Makes both copies equal, so AreModifed answers false. Otherwise the page would ask about
    // lost changes, and the default answer No would stop the read.
    host.saved = host.working;

    host.page->OnReadSettingsClick();
    QVERIFY(host.WaitForEnd());
    QCOMPARE(host.Working(), image);
    QCOMPARE(host.log, QStringList({"AreModifed", "MakeSettingsDisable", "SettingsUpdate", "MakeSettingsEnable"}));
    QCOMPARE(host.updateData, static_cast<void*>(host.working.data()));
    QCOMPARE(host.updateSize, 24u);
    QCOMPARE(host.imageAtUpdate, image);
    QVERIFY(host.page->alertLabel->isHidden());
    QVERIFY(host.page->tree->isVisible());
    // The text comes from ShowSettings in the queued handler, which WaitForEnd guarantees has
    // already run.
    QCOMPARE(host.page->tree->group->first->text(1), QString::number(ReadLeUint32(image, 0)));
    QCOMPARE(Shapes(sim->Log()), QList<TFrameShape>({{3, kBlockRegister, 12}}));
}

void TstSettingsPage::writeStoresTrailer()
{
    auto client = TcpClient();
    TTestHost host(client.get(), 24);
    QByteArray body;
    // r takes 1, 3, 5, 7 and 9, which gives the same ten registers as the first row of
    // trailerPlacement and so the same known trailer.
    for (uint16_t r = 1; r <= 10; r += 2)
        body += LeUint32(uint32_t(r) << 16 | uint16_t(r + 1));
    // A stale trailer in the working block: the page computes a fresh one.
    host.SetWorking(body + LeUint32(0xDEADBEEF));
    TMessageBoxAnswerer& answerer = ExpectBoxes(QMessageBox::Ok);

    host.page->OnSaveSettingsClick();
    QVERIFY(host.WaitForEnd());
    const QByteArray expected = WithCrc32Trailer(body);
    QCOMPARE(host.Working(), expected);
    QCOMPARE(sim->HoldingImage(kBlockRegister, 24), expected);
    const QVector<uint16_t> regs = ImageToRegisters(sim->HoldingImage(kBlockRegister, 24));
    // Registers 0 to 9 carry the data, so mid(10) leaves the two trailer registers.
    QCOMPARE(regs.mid(10), QVector<uint16_t>({0xC211, 0xAFF7}));
    QCOMPARE(Shapes(sim->Log()), QList<TFrameShape>({{16, kBlockRegister, 12}}));
    // The single box is the message that the settings were saved; the save itself asks nothing,
    // even though working differs from saved.
    QCOMPARE(answerer.Count(), 1);
}

void TstSettingsPage::flippedBitIsNotFound_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("bit");
    QTest::newRow("first data bit") << 0 << 0;
    // Of the 24 bytes, 0 to 19 are data and 20 to 23 are the trailer, so 19 is the last byte
    // before it and 22 lies inside it.
    QTest::newRow("last data byte") << 19 << 7;
    QTest::newRow("in the trailer") << 22 << 3;
}

void TstSettingsPage::flippedBitIsNotFound()
{
    QFETCH(int, byte);
    QFETCH(int, bit);
    QByteArray image = PatternImage(24, 7);
    image[byte] = char(image[byte] ^ (1 << bit));
    sim->SetHoldingImage(kBlockRegister, image);

    auto client = TcpClient();
    TTestHost host(client.get(), 24);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Another seed than the image on the instrument, so bytes that leaked from the rejected read
    // would show in the comparison.
    const QByteArray before = PatternImage(24, 99);
    host.SetWorking(before);
    host.saved = host.working;

    host.page->OnReadSettingsClick();
    QVERIFY(host.WaitForEnd());
    // The bytes read never reach the working block.
    QCOMPARE(host.Working(), before);
    QCOMPARE(host.log, QStringList({"AreModifed", "MakeSettingsDisable", "MakeSettingsEnable"}));
    QVERIFY(host.page->alertLabel->isVisible());
    QVERIFY(host.page->alertLabel->text().contains(QStringLiteral("Настройки не найдены")));
    QVERIFY(host.page->alertLabel->text().contains(QStringLiteral(":/qrc/icons/alert.png")));
    QVERIFY(host.page->tree->isHidden());
    QTreeWidgetItem* node = host.page->tree->topLevelItem(0);
    QCOMPARE(node->text(1), QStringLiteral("Настройки не найдены"));
    QCOMPARE(host.page->tree->group->first->flags(), Qt::ItemFlags(Qt::NoItemFlags));
    QVERIFY(host.page->readButton->isEnabled());
    // Saving stays possible because the block held settings before the failed read and still does.
    // unfilledBlockIsNeverSaved covers the opposite case.
    QVERIFY(host.page->saveButton->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TstSettingsPage::chunking_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("lastCount");
    // 832 bytes are 416 registers: three exchanges of 112 make 336 and leave 80. 2200 bytes are
    // 1100 registers: nine make 1008 and leave 92.
    QTest::newRow("832 bytes") << 832 << 80;
    QTest::newRow("2200 bytes") << 2200 << 92;
}

void TstSettingsPage::chunking()
{
    QFETCH(int, size);
    QFETCH(int, lastCount);
    const QByteArray image = PatternImage(size, uint32_t(size));
    sim->SetHoldingImage(kBlockRegister, image);
    auto client = TcpClient();
    TTestHost host(client.get(), size);

    QList<TFrameShape> reads;
    QList<TFrameShape> writes;
    // Number of exchanges at the full 224 bytes. The rest is appended after the loop
    // unconditionally, so a new row needs a size that is not a multiple of 224.
    const int full = size / 224;
    for (int i = 0; i < full; ++i) {
        reads.append({3, kBlockRegister + 112 * i, 112});
        writes.append({16, kBlockRegister + 112 * i, 112});
    }
    reads.append({3, kBlockRegister + 112 * full, lastCount});
    writes.append({16, kBlockRegister + 112 * full, lastCount});

    host.page->OnReadSettingsClick();
    QVERIFY(host.WaitForEnd());
    QCOMPARE(Shapes(sim->Log()), reads);
    QCOMPARE(host.Working(), image);
    QCOMPARE(host.log.count(QStringLiteral("SettingsUpdate")), 1);

    // Change one field in the middle, write it back whole.
    sim->ClearLog();
    QByteArray edited = image;
    // The middle falls in an inner exchange, byte 416 in the second for 832 bytes and byte 1100 in
    // the fifth for 2200. The trailer of edited is now stale and is left so on purpose, for the
    // page to renew.
    edited.replace(size / 2, 4, LeUint32(0x01020304));
    host.SetWorking(edited);
    ExpectBoxes(QMessageBox::Ok);
    host.page->OnSaveSettingsClick();
    QVERIFY(host.WaitForEnd(2));
    QCOMPARE(Shapes(sim->Log()), writes);
    // Brings the expected image up to date only after the save, so the page was handed the stale
    // trailer and had to make its own.
    StoreCrc32Trailer(edited);
    QCOMPARE(sim->HoldingImage(kBlockRegister, size), edited);
    QCOMPARE(host.Working(), edited);
}

void TstSettingsPage::failedReadLeavesBlock_data()
{
    QTest::addColumn<int>("failingRegister");
    QTest::addColumn<int>("framesSeen");
    // A chunk is tried three times. Failing at the first gives 3 frames; failing at register 2224,
    // the third chunk, gives 2 good frames and 3 attempts, 5 in all.
    QTest::newRow("first chunk") << kBlockRegister << 3;
    QTest::newRow("third chunk") << kBlockRegister + 224 << 5;
}

void TstSettingsPage::failedReadLeavesBlock()
{
    QFETCH(int, failingRegister);
    QFETCH(int, framesSeen);
    sim->SetHoldingImage(kBlockRegister, PatternImage(832, 3));
    sim->SetException(3, failingRegister, 4);
    auto client = TcpClient();
    TTestHost host(client.get(), 832);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const QByteArray before = PatternImage(832, 11);
    host.SetWorking(before);
    host.saved = host.working;
    host.page->ShowSettings();
    // Yes would let a read go on past a question, so the zero count checked further down is what
    // shows that none was asked.
    TMessageBoxAnswerer& answerer = ExpectBoxes(QMessageBox::Yes);

    host.page->OnReadSettingsClick();
    QVERIFY(host.WaitForEnd());
    // Three attempts at the failing chunk, nothing after it.
    QCOMPARE(sim->Log().size(), framesSeen);
    // The first two chunks did arrive in the second row, so this shows that a partly finished read
    // does not reach the working block.
    QCOMPARE(host.Working(), before);
    QCOMPARE(host.log, QStringList({"AreModifed", "MakeSettingsDisable", "MakeSettingsEnable"}));
    QVERIFY(host.page->alertLabel->isVisible());
    QVERIFY(host.page->alertLabel->text().contains(QStringLiteral("Ошибка связи")));
    QVERIFY(host.page->tree->isHidden());
    QCOMPARE(host.page->tree->topLevelItem(0)->text(1), QStringLiteral("Ошибка связи"));
    QVERIFY(host.page->readButton->isEnabled());
    QVERIFY(host.page->saveButton->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!host.page->IsTransferBusy());

    // Nothing was changed, so the next read asks nothing.
    sim->ClearFaults();
    host.page->OnReadSettingsClick();
    QVERIFY(host.WaitForEnd(2));
    QCOMPARE(answerer.Count(), 0);
    QCOMPARE(host.Working(), PatternImage(832, 3));
    QVERIFY(host.page->alertLabel->isHidden());
    QVERIFY(host.page->tree->isVisible());
    QCOMPARE(host.page->tree->topLevelItem(0)->text(1), QString());
}

void TstSettingsPage::failedWrite()
{
    sim->SetException(16, kBlockRegister, 2);
    auto client = TcpClient();
    TTestHost host(client.get(), 24);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Fills the block, without which the page would refuse to save and no frame would be sent.
    host.SetWorking(PatternImage(24, 3));
    TMessageBoxAnswerer& answerer = ExpectBoxes(QMessageBox::Ok);
    host.page->OnSaveSettingsClick();
    QVERIFY(host.WaitForEnd());
    QCOMPARE(sim->Log().size(), 3);
    QCOMPARE(host.log, QStringList({"MakeSettingsDisable", "MakeSettingsEnable"}));
    // The message about saved settings must not appear after a failure. Ok was given as the answer
    // merely so that a wrongly shown box would be counted here and not block the test.
    QCOMPARE(answerer.Count(), 0);
    QVERIFY(host.page->alertLabel->text().contains(QStringLiteral("Ошибка связи")));
    QVERIFY(host.page->tree->isHidden());

    // ShowSettings leaves the failed picture.
    host.page->ShowSettings();
    QVERIFY(host.page->alertLabel->isHidden());
    QVERIFY(host.page->tree->isVisible());
}

void TstSettingsPage::noViewStillReportsErrors()
{
    sim->SetException(3, kBlockRegister, 4);
    auto client = TcpClient();
    TTestHost host(client.get(), 24, false);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(!host.page->view);
    // The block is unfilled here, which does not hinder reading. With no view there is no tree to
    // hide, and the label alone carries the error.
    host.page->OnReadSettingsClick();
    QVERIFY(host.WaitForEnd());
    QVERIFY(host.page->alertLabel->isVisible());
    QVERIFY(host.page->alertLabel->text().contains(QStringLiteral("Ошибка связи")));
    host.page->ShowSettings();
    QVERIFY(host.page->alertLabel->isHidden());
}

void TstSettingsPage::heldImageIsTheLastTransfersOnly_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<int>("fault"); // 0: none; 3 or 16: that function refused at the second exchange; -1: bad trailer
    QTest::newRow("read") << false << 0;
    QTest::newRow("save") << true << 0;
    QTest::newRow("read refused") << false << 3;
    QTest::newRow("read with a bad trailer") << false << -1;
    QTest::newRow("save broken off") << true << 16;
}

// The block the page hands over as the instrument's comes from its last
// transfer alone, and only once: after one that took no block, the image
// an earlier read left behind is not handed over as what the instrument
// holds.
void TstSettingsPage::heldImageIsTheLastTransfersOnly()
{
    QFETCH(bool, save);
    QFETCH(int, fault);
    const int size = 832;
    sim->SetHoldingImage(kBlockRegister, PatternImage(size, 5));
    auto client = TcpClient();
    TTestHost host(client.get(), size);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Nothing has been transferred yet, so there is nothing to hand over.
    QVERIFY(host.page->TakeHeldImage().empty());
    // This good read leaves an image in the page that the test deliberately does not take, so that
    // the second transfer has something old to discard.
    host.page->OnReadSettingsClick();
    QVERIFY(host.WaitForEnd(1));
    QCOMPARE(host.log.count(QStringLiteral("SettingsUpdate")), 1);

    // Another block on the instrument, or another one in the view to save.
    if (save)
        host.SetWorking(PatternImage(size, 7));
    else
        sim->SetHoldingImage(kBlockRegister, PatternImage(size, 6));
    if (fault == -1)
        sim->SetHoldingImage(kBlockRegister + size / 2 - 1, QByteArray(2, '\x5A'));
    else if (fault != 0)
        sim->SetException(fault, kBlockRegister + 112, 4);
    if (save) {
        ExpectBoxes(QMessageBox::Ok);
        host.page->Save();
    } else {
        host.page->OnReadSettingsClick();
    }
    QVERIFY(host.WaitForEnd(2));

    const std::vector<uint8_t> held = host.page->TakeHeldImage();
    if (fault == 0)
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(held.data()), int(held.size())).toHex(' '),
                 sim->HoldingImage(kBlockRegister, size).toHex(' '));
    else
        QCOMPARE(int(held.size()), 0);
    QCOMPARE(host.log.count(QStringLiteral("SettingsUpdate")), fault == 0 ? 2 : 1);
    // Handed over once.
    QVERIFY(host.page->TakeHeldImage().empty());
}

void TstSettingsPage::unfilledBlockIsNeverSaved_data()
{
    QTest::addColumn<int>("readFault"); // -1: no read; 0: a bad trailer; otherwise an exception code
    QTest::newRow("no read yet") << -1;
    QTest::newRow("read failed") << 4;
    QTest::newRow("bad trailer") << 0;
}

void TstSettingsPage::unfilledBlockIsNeverSaved()
{
    QFETCH(int, readFault);
    QByteArray image = PatternImage(24, 9);
    // Damages the first data byte, so the trailer no longer fits.
    if (readFault == 0)
        image[0] = char(image[0] ^ 1);
    sim->SetHoldingImage(kBlockRegister, image);
    if (readFault > 0)
        sim->SetException(3, kBlockRegister, readFault);
    auto client = TcpClient();
    TTestHost host(client.get(), 24);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    if (readFault >= 0) {
        // With no fault row the read is skipped, leaving a page that has never transferred
        // anything.
        host.page->readButton->click();
        QVERIFY(host.WaitForEnd());
    }

    // Reading and the reset are all the page offers; its view takes no edit.
    QVERIFY(!host.page->IsBlockFilled());
    QVERIFY(!host.page->saveButton->isEnabled());
    QVERIFY(host.page->readButton->isEnabled());
    QVERIFY(host.page->resetButton->isEnabled());
    QVERIFY(!host.page->tree->isEnabled());
    // A failed read has already logged its attempts, so the count is remembered here and compared
    // instead of expecting zero.
    const int framesBefore = sim->Log().size();
    // Called directly, because clicking the disabled button would not reach the slot and would
    // prove nothing about the slot's own check.
    host.page->OnSaveSettingsClick();
    QVERIFY(!host.page->IsTransferBusy());
    // Frames are sent by the client's worker, so one that was wrongly queued needs a moment to
    // reach the simulator before the log can show its absence.
    QTest::qWait(200);
    QCOMPARE(sim->Log().size(), framesBefore);
    QCOMPARE(host.Working(), QByteArray(24, '\0'));

    // Once the block holds settings (the family view shows them after a
    // reset), it may be edited and saved.
    host.page->ShowSettings();
    QVERIFY(host.page->IsBlockFilled());
    QVERIFY(host.page->saveButton->isEnabled());
    QVERIFY(host.page->tree->isEnabled());
}

void TstSettingsPage::readQuestion_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("reads");
    // The answer No matters in this row: had the page asked anyway, the read would not have
    // happened and the test would fail.
    QTest::newRow("unchanged: no question") << false << int(QMessageBox::No) << true;
    QTest::newRow("changed, Yes") << true << int(QMessageBox::Yes) << true;
    QTest::newRow("changed, No") << true << int(QMessageBox::No) << false;
}

void TstSettingsPage::readQuestion()
{
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, reads);
    const QByteArray image = PatternImage(24, 5);
    sim->SetHoldingImage(kBlockRegister, image);
    auto client = TcpClient();
    TTestHost host(client.get(), 24);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Marks the block as filled without changing it. Both copies are still zeros and count as
    // unmodified.
    host.page->ShowSettings();
    if (modified)
        host.working[3] = 1;
    const QByteArray before = host.Working();
    TMessageBoxAnswerer& answerer = ExpectBoxes(QMessageBox::StandardButton(answer));

    host.page->OnReadSettingsClick();
    if (reads) {
        QVERIFY(host.WaitForEnd());
        QCOMPARE(host.Working(), image);
        QCOMPARE(sim->Log().size(), 1);
    } else {
        QCOMPARE(host.log, QStringList({"AreModifed"}));
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!host.page->IsTransferBusy());
        QVERIFY(host.page->readButton->isEnabled());
        QTest::qWait(100);
        QCOMPARE(sim->Log().size(), 0);
        QCOMPARE(host.Working(), before);
        // After No the page must not have entered the transfer state, in which it would have
        // disabled the items.
        QCOMPARE(host.page->tree->group->first->flags(),
                 TSettingsItemsGroup::EditableFlags);
    }
    QCOMPARE(answerer.Count(), modified ? 1 : 0);
    if (modified) {
        const auto box = answerer.Seen().first();
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.title, QString());
        QCOMPARE(box.text, QStringLiteral("Прочитать настройки?"));
        QCOMPARE(box.informativeText, QStringLiteral("Изменения будут потеряны"));
    }
}

void TstSettingsPage::resetQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("No") << int(QMessageBox::No) << false;
}

void TstSettingsPage::resetQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, emitted);
    auto client = TcpClient();
    TTestHost host(client.get(), 24);
    host.SetWorking(PatternImage(24, 1));
    const QByteArray before = host.Working();
    TMessageBoxAnswerer& answerer = ExpectBoxes(QMessageBox::StandardButton(answer));

    host.page->resetButton->click();
    // The click returns before its slot runs, so the box has to be awaited. The short wait after
    // it gives the signal that follows the answer time to be emitted.
    QVERIFY(answerer.WaitForBoxes(1));
    QTest::qWait(50);
    QCOMPARE(host.log, emitted ? QStringList({"SettingsDefault"}) : QStringList());
    // The page only asks and announces. Filling the block with defaults is left to whoever
    // receives SettingsDefault, and this host merely logs it.
    QCOMPARE(host.Working(), before);
    QCOMPARE(sim->Log().size(), 0);
    const auto box = answerer.Seen().first();
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.title, QString());
    QCOMPARE(box.text, QStringLiteral("Сбросить настройки на всех вкладках?"));
    QCOMPARE(box.informativeText,
             QStringLiteral("Текущие значения на всех вкладках будут потеряны,\n"
                            "но в приборе настройки останутся, далее:\n"
                            "- чтобы сохранить изменения, нажмите \"Сохранить\"\n"
                            "- чтобы восстановить значения, нажмите \"Читать\""));
}

void TstSettingsPage::saveMessageAndSignalOrder()
{
    auto client = TcpClient();
    TTestHost host(client.get(), 24);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    host.SetWorking(PatternImage(24, 2));
    TMessageBoxAnswerer& answerer = ExpectBoxes(QMessageBox::Ok);
    // Stays at -1 if the signal never comes, which keeps that case apart from a signal that came
    // before the box was closed.
    int boxesAtEnable = -1;
    QObject::connect(host.page, &TSettingsWidgetBase::MakeSettingsEnable, &host,
                     [&] { boxesAtEnable = answerer.Count(); }, Qt::DirectConnection);

    host.page->saveButton->click();
    QVERIFY(host.WaitForEnd());
    QCOMPARE(host.log, QStringList({"MakeSettingsDisable", "SettingsUpdate", "MakeSettingsEnable"}));
    QCOMPARE(host.updateData, static_cast<void*>(host.working.data()));
    QCOMPARE(host.updateSize, 24u);
    // The wait cursor is already set when MakeSettingsDisable is emitted.
    QCOMPARE(host.cursorAtDisable, int(Qt::WaitCursor));
    // The box comes after SettingsUpdate and is closed before the end; the
    // queued receiver ran while it was open.
    QCOMPARE(boxesAtEnable, 1);
    QVERIFY(host.modalDuringUpdateHandler);
    const auto box = answerer.Seen().first();
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.title, QString());
    QCOMPARE(box.text, QStringLiteral("Настройки сохранены"));
    QCOMPARE(box.informativeText, QString());
    QCOMPARE(box.clicked, QMessageBox::Ok);
    QVERIFY(host.page->alertLabel->isHidden());
    QVERIFY(host.page->tree->isVisible());
    QVERIFY(!QApplication::overrideCursor());
}

void TstSettingsPage::readSignalOrder()
{
    sim->SetHoldingImage(kBlockRegister, PatternImage(24, 4));
    // Holds the answer back for 300 ms, so the checks in the middle of the transfer run while it
    // is still under way.
    sim->SetDelay(3, kBlockRegister, 300);
    auto client = TcpClient();
    TTestHost host(client.get(), 24);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    host.page->readButton->click();
    // The click is queued, so the page is not busy right after it. The state has to be polled with
    // the event loop running.
    QTRY_VERIFY(host.page->IsTransferBusy());
    // During the transfer: read and save disabled, reset usable, wait cursor.
    QVERIFY(!host.page->readButton->isEnabled());
    QVERIFY(!host.page->saveButton->isEnabled());
    QVERIFY(host.page->resetButton->isEnabled());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QCOMPARE(host.log, QStringList({"AreModifed", "MakeSettingsDisable"}));

    QVERIFY(host.WaitForEnd());
    QCOMPARE(host.log, QStringList({"AreModifed", "MakeSettingsDisable", "SettingsUpdate", "MakeSettingsEnable"}));
    QVERIFY(host.page->readButton->isEnabled());
    QVERIFY(host.page->saveButton->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TstSettingsPage::existingOverrideCursorIsNotStacked()
{
    sim->SetHoldingImage(kBlockRegister, PatternImage(24, 4));
    auto client = TcpClient();
    TTestHost host(client.get(), 24);
    // Placed on the stack before the transfer. The page must leave it in place and not push a
    // second one; the single restore at the end then empties the stack.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    host.page->OnReadSettingsClick();
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QVERIFY(host.WaitForEnd());
    // One override restored: none is left.
    QVERIFY(!QApplication::overrideCursor());
}

void TstSettingsPage::busyIsKnownAtOnce()
{
    sim->SetHoldingImage(kBlockRegister, PatternImage(24, 4));
    sim->SetDelay(3, kBlockRegister, 300);
    auto client = TcpClient();
    TTestHost host(client.get(), 24);
    QVERIFY(!host.page->IsTransferBusy());
    host.page->OnReadSettingsClick();
    // Checked without returning to the event loop, so the flag has to be set inside the slot and
    // not when the worker starts.
    QVERIFY(host.page->IsTransferBusy());
    // Direct calls while busy queue nothing.
    host.page->OnReadSettingsClick();
    host.page->OnSaveSettingsClick();
    QVERIFY(host.page->IsTransferBusy());
    QVERIFY(host.WaitForEnd());
    QVERIFY(!host.page->IsTransferBusy());
    // Longer than the 300 ms delay, so a second transfer queued by mistake would have shown up in
    // the log and in enables.
    QTest::qWait(400);
    QCOMPARE(Shapes(sim->Log()), QList<TFrameShape>({{3, kBlockRegister, 12}}));
    QCOMPARE(host.log.count(QStringLiteral("MakeSettingsDisable")), 1);
    QCOMPARE(host.enables, 1);
}

void TstSettingsPage::doublePressQueuesOnce()
{
    sim->SetHoldingImage(kBlockRegister, PatternImage(24, 4));
    auto client = TcpClient();
    TTestHost host(client.get(), 24);
    host.SetWorking(PatternImage(24, 5));
    TMessageBoxAnswerer& answerer = ExpectBoxes(QMessageBox::Ok);
    // Both clicks are delivered before the first reaches its slot.
    host.page->saveButton->click();
    host.page->saveButton->click();
    QVERIFY(host.WaitForEnd());
    QTest::qWait(300);
    QCOMPARE(Shapes(sim->Log()), QList<TFrameShape>({{16, kBlockRegister, 12}}));
    QCOMPARE(host.enables, 1);
    QCOMPARE(answerer.Count(), 1);

    sim->ClearLog();
    host.page->readButton->click();
    host.page->readButton->click();
    // The save made both copies equal, so neither of the two read clicks leads to a question.
    QVERIFY(host.WaitForEnd(2));
    QTest::qWait(300);
    QCOMPARE(Shapes(sim->Log()), QList<TFrameShape>({{3, kBlockRegister, 12}}));
    QCOMPARE(host.enables, 2);
}

void TstSettingsPage::otherPageCompletionIgnored()
{
    sim->SetHoldingImage(kBlockRegister, PatternImage(24, 8));
    auto client = TcpClient();
    TTestHost first(client.get(), 24);
    // Both pages share one client and ask for the same registers, so just the request itself tells
    // them apart when the client reports an end.
    TTestHost second(client.get(), 24);
    const QByteArray before = PatternImage(24, 1);
    second.SetWorking(before);
    first.page->OnReadSettingsClick();
    QVERIFY(first.WaitForEnd());
    // Gives the second page time to react wrongly to the report meant for the first.
    QTest::qWait(50);
    QCOMPARE(first.Working(), PatternImage(24, 8));
    QVERIFY(second.log.isEmpty());
    QCOMPARE(second.Working(), before);
    QVERIFY(!second.page->IsTransferBusy());
    QVERIFY(second.page->readButton->isEnabled());
}

void TstSettingsPage::openEditorCommittedBeforeSave()
{
    auto client = TcpClient();
    TTestHost host(client.get(), 24);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    host.SetWorking(PatternImage(24, 6));
    host.page->ShowSettings();
    TBlockTree* tree = host.page->tree;
    QTreeWidgetItem* row = tree->group->first;
    QVERIFY(TypeInFirstField(host.page, QStringLiteral("4242")));
    ExpectBoxes(QMessageBox::Ok);

    host.page->OnSaveSettingsClick();
    // Looked up right after the call, with no event loop in between: the slot itself must close
    // the editor before it starts the transfer.
    QVERIFY(!tree->indexWidget(tree->indexFromItem(row, 1)));
    QVERIFY(host.WaitForEnd());
    QCOMPARE(ReadLeUint32(host.Working(), 0), 4242u);
    const QByteArray written = sim->HoldingImage(kBlockRegister, 24);
    QCOMPARE(ReadLeUint32(written, 0), 4242u);
    QCOMPARE(written, host.Working());
    QByteArray check = written;
    // Recomputing the trailer changes nothing if it already fits, which shows that the page made
    // it after the typed value had gone into the block.
    StoreCrc32Trailer(check);
    QCOMPARE(written, check);
}

void TstSettingsPage::saveAskedFirst_data()
{
    QTest::addColumn<bool>("go");
    QTest::newRow("view holds the save back") << false;
    QTest::newRow("view lets the save go") << true;
}

// A page whose saves are asked first asks its view once what an open editor
// holds is in the block, and nothing of the save happens until the view
// lets it go.
void TstSettingsPage::saveAskedFirst()
{
    QFETCH(bool, go);
    // What the view saw when asked; they outlive the page.
    QList<uint32_t> seenWhenAsked;
    QStringList logWhenAsked;
    auto client = TcpClient();
    TTestHost host(client.get(), 24);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const QByteArray held = PatternImage(24, 8);
    sim->SetHoldingImage(kBlockRegister, held);
    host.SetWorking(PatternImage(24, 7));
    // From now on a save request ends in the SaveAsked signal, and the transfer starts only when
    // someone calls Save.
    host.page->SetSaveAsksFirst(true);
    // Queued, so the receiver runs after the page's slot has returned and may call Save from
    // there. The value read from the block shows whether the editor was committed before the
    // question went out.
    QObject::connect(host.page, &TSettingsWidgetBase::SaveAsked, &host, [&] {
        seenWhenAsked << ReadLeUint32(host.Working(), 0);
        logWhenAsked = host.log;
        if (go)
            host.page->Save();
    }, Qt::QueuedConnection);
    QVERIFY(TypeInFirstField(host.page, QStringLiteral("4243")));
    // In the other row no box is expected, so a message shown although the save was held back
    // would make cleanup fail.
    if (go)
        ExpectBoxes(QMessageBox::Ok);

    host.page->saveButton->click();
    // Compares the whole list, so it also fails if the view is asked twice by the time of the
    // check. 4243 has to be in the block already.
    QTRY_COMPARE(seenWhenAsked, QList<uint32_t>{4243u});
    QVERIFY(logWhenAsked.isEmpty());
    if (go) {
        QVERIFY(host.WaitForEnd());
        QCOMPARE(host.log, QStringList({"MakeSettingsDisable", "SettingsUpdate", "MakeSettingsEnable"}));
        QCOMPARE(sim->HoldingImage(kBlockRegister, 24), host.Working());
        return;
    }
    QTest::qWait(200);
    QVERIFY(host.log.isEmpty());
    QCOMPARE(sim->Log().size(), 0);
    QCOMPARE(sim->HoldingImage(kBlockRegister, 24), held);
    QVERIFY(!host.page->IsTransferBusy());
    QVERIFY(host.page->saveButton->isEnabled());
    QVERIFY(host.page->readButton->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(host.page->tree->isVisible());
    QVERIFY(host.page->alertLabel->isHidden());
}

void TstSettingsPage::openEditorCountsAsModified()
{
    sim->SetHoldingImage(kBlockRegister, PatternImage(24, 6));
    auto client = TcpClient();
    TTestHost host(client.get(), 24);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Fills the block so that it can be edited. Both copies are zeros, so the typed 17 is the only
    // possible difference.
    host.page->ShowSettings();
    TBlockTree* tree = host.page->tree;
    QTreeWidgetItem* row = tree->group->first;
    tree->editItem(row, 1);
    auto* editor = qobject_cast<QLineEdit*>(tree->indexWidget(tree->indexFromItem(row, 1)));
    QVERIFY(editor);
    editor->setText(QStringLiteral("17"));
    TMessageBoxAnswerer& answerer = ExpectBoxes(QMessageBox::No);

    // The call returns only after the box has been answered, so the count can be checked right
    // away. The answer No keeps the read from overwriting the typed value.
    host.page->OnReadSettingsClick();
    // The typed value reached the block before the question was asked.
    QCOMPARE(answerer.Count(), 1);
    QCOMPARE(ReadLeUint32(host.Working(), 0), 17u);
    QCOMPARE(sim->Log().size(), 0);
}

void TstSettingsPage::destroyedPageWithdrawsQueuedRequest()
{
    sim->SetHoldingImage(kBlockRegister, PatternImage(24, 4));
    // Held on the wire until the page has been built and has gone.
    sim->Hold(3, 0);
    auto client = TcpClient();
    // Another requester keeps the worker busy.
    std::vector<uint8_t> other(4);
    // Reads 4 bytes, two registers from register 0, away from the page's block, so its frame
    // cannot be confused with one of the page's. The buffer and the request are locals and have to
    // live until the exchange has ended.
    ModbusClientBase::TRequest blocker(other.data(), 4, 3, 0, 2, 1);
    client->AddRequest(&blocker);
    // Makes sure that the worker is already inside the held exchange. Without this the page's
    // request might be the one taken first, and nothing would be left in the queue to withdraw.
    QVERIFY(sim->WaitForFrames(1, 5000));

    auto host = std::make_unique<TTestHost>(client.get(), 24);
    host->page->OnReadSettingsClick();
    QVERIFY(host->page->IsTransferBusy());
    QVERIFY(QApplication::overrideCursor());
    host.reset();
    // The page set the wait cursor when it queued the read, and no end will come to restore it, so
    // its destructor has to.
    QVERIFY(!QApplication::overrideCursor());

    QSignalSpy done(client.get(), &ModbusClientBase::Callback);
    sim->Release(3, 0);
    QVERIFY(done.wait(5000));
    QTest::qWait(300);
    // One report, that of the blocker. A second would mean that the page's request was still
    // carried out, into memory already freed.
    QCOMPARE(done.count(), 1);
    QCOMPARE(Shapes(sim->Log()), QList<TFrameShape>({{3, 0, 2}}));
    QVERIFY(!client->IsBusy(&blocker));
}

void TstSettingsPage::destroyedPageDuringExchange_data()
{
    QTest::addColumn<int>("function");
    QTest::newRow("read") << 3;
    QTest::newRow("write") << 16;
}

void TstSettingsPage::destroyedPageDuringExchange()
{
    QFETCH(int, function);
    sim->SetHoldingImage(kBlockRegister, PatternImage(832, 4));
    // Held on the wire until the page is going.
    sim->Hold(function, kBlockRegister + 112);
    auto client = TcpClient();
    QSignalSpy done(client.get(), &ModbusClientBase::Callback);
    auto host = std::make_unique<TTestHost>(client.get(), 832);
    if (function == 3) {
        host->page->OnReadSettingsClick();
    } else {
        host->SetWorking(PatternImage(832, 4));
        host->page->OnSaveSettingsClick();
    }
    QVERIFY(sim->WaitForFrames(2, 5000));
    // The worker is inside the exchange that lands in the page's image.
    const QString unwatched = ReleaseWhenWaiting([&host] { host.reset(); },
                                                 [this, function] { sim->Release(function, kBlockRegister + 112); });
    QVERIFY2(unwatched.isEmpty(), qPrintable(unwatched));
    // wait counts only reports delivered after it is called, so this one arrives when the page no
    // longer exists.
    QVERIFY(done.wait(5000));
    QTest::qWait(50);
    // The transfer still runs through all four chunks of the 832-byte block: 112, 112, 112 and 80
    // registers.
    QCOMPARE(sim->Log().size(), 4);
    // The client keeps working for its other requesters.
    TTestHost next(client.get(), 832);
    next.page->OnReadSettingsClick();
    QVERIFY(next.WaitForEnd());
    // Holds for both rows, since the write stores the same image that the simulator was given at
    // the start.
    QCOMPARE(next.Working(), PatternImage(832, 4));
}

void TstSettingsPage::readOverRtu()
{
    // Replaces the TCP simulator from init before any client connects to it. The second one has
    // its own registers, so the image is placed in it afterwards.
    sim.reset();
    sim = std::make_unique<TInstrumentSimulator>();
    QVERIFY2(sim->StartRtu(), "no pseudo-terminal pair (socat) on this machine");
    const QByteArray image = PatternImage(448, 21);
    sim->SetHoldingImage(kBlockRegister, image);
    ModbusClientSerial::TSettings settings;
    settings.portName = sim->RtuPortName();
    settings.timeoutMs = kRoomyAnswerTimeoutMs;
    ModbusClientSerial client(settings);
    client.SetAddressAndMode(247);
    TTestHost host(&client, 448);
    host.page->OnReadSettingsClick();
    QVERIFY(host.WaitForEnd());
    QCOMPARE(host.Working(), image);
    // 448 bytes are 224 registers, exactly two full exchanges with no remainder. The signal order
    // is the same as over TCP.
    QCOMPARE(Shapes(sim->Log()),
             QList<TFrameShape>({{3, kBlockRegister, 112}, {3, kBlockRegister + 112, 112}}));
    QCOMPARE(host.log, QStringList({"AreModifed", "MakeSettingsDisable", "SettingsUpdate", "MakeSettingsEnable"}));
}

// Supplies main with the application object that the widgets need. The class with Q_OBJECT is
// defined in this source file, so the moc output has to be included after it for the slots to be
// found.
QTEST_MAIN(TstSettingsPage)
#include "tst_settingspage.moc"
