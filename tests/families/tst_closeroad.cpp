#include <QtTest/QtTest>

#include <QtGui/QCloseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QSpinBox>

#include "families/VeskRig.h"
#include "support/FocusedEditor.h"
#include "support/MessageBoxAnswerer.h"
#include "support/QueuedTaken.h"

using namespace veskrig;

namespace {

enum class TBefore { Nothing, Edit, EditBack, EditLeftOpen, Reset };

const QString kAddressRow = QStringLiteral("Сетевой адрес Modbus");
const QString kSaveQuestion = QStringLiteral("Сохранить настройки?");

bool SetAddress(TRig& rig, int value)
{
    return EditRow<QSpinBox>(rig.SettingsTree(), kAddressRow, [value](QSpinBox* s) { s->setValue(value); });
}

QByteArray FactoryBlock()
{
    return WithCrc32Trailer(QByteArray::fromHex("F7000000" "03000000" "01000000" "00000000" "01000000"
                                                "C0A800FE" "FFFFFF00" "C0A80001" "08080808" "00000000"
                                                "3C000000"));
}

} // namespace

Q_DECLARE_METATYPE(TBefore)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class TstCloseRoad : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void closeAsksOnlyWhenModified_data();
    void closeAsksOnlyWhenModified();

    void failedSaveOnCloseKeepsTheWindow();
    void closedWhileAskingSendsNothing();
    void saveClickedBeforeCloseSendsNothing();

    void closeWaitsForRunningTransfer_data();
    void closeWaitsForRunningTransfer();

    void closeEndsPolling_data();
    void closeEndsPolling();

    void closedPageWithdrawsQueuedRequest();
    void viewListsItsRequests();
    void deletingDuringPollIsSafe();
};

void TstCloseRoad::init()
{
    QLocale::setDefault(QLocale::c());
}

void TstCloseRoad::closeAsksOnlyWhenModified_data()
{
    QTest::addColumn<TBefore>("before");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QByteArray>("onInstrument");
    // Closed as the system closes a window (its close button), rather than
    // by the program.
    QTest::addColumn<bool>("bySystem");

    QByteArray edited = SampleBlock(true);
    edited[0] = char(42);
    StoreCrc32Trailer(edited);

    QTest::newRow("clean read") << TBefore::Nothing << QMessageBox::NoButton << false << SampleBlock(true) << false;
    QTest::newRow("edited and changed back") << TBefore::EditBack << QMessageBox::NoButton << false
                                             << SampleBlock(true) << false;
    QTest::newRow("edited, No") << TBefore::Edit << QMessageBox::No << true << SampleBlock(true) << false;
    QTest::newRow("edited, Yes") << TBefore::Edit << QMessageBox::Yes << true << edited << false;
    QTest::newRow("edited, editor left open, Yes") << TBefore::EditLeftOpen << QMessageBox::Yes << true << edited
                                                   << false;
    QTest::newRow("edited, editor left open, No") << TBefore::EditLeftOpen << QMessageBox::No << true
                                                  << SampleBlock(true) << false;
    QTest::newRow("edited, editor left open, system close, Yes")
        << TBefore::EditLeftOpen << QMessageBox::Yes << true << edited << true;
    QTest::newRow("factory values, No") << TBefore::Reset << QMessageBox::No << true << SampleBlock(true) << false;
    QTest::newRow("factory values, Yes") << TBefore::Reset << QMessageBox::Yes << true << FactoryBlock() << false;
}

void TstCloseRoad::closeAsksOnlyWhenModified()
{
    QFETCH(TBefore, before);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, asked);
    QFETCH(QByteArray, onInstrument);
    QFETCH(bool, bySystem);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0C02, true));
    TWorkWindow* window = rig.OpenInWindow();
    QSignalSpy closed(window, &TWorkWindow::windowClosed);
    rig.view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    switch (before) {
    case TBefore::Nothing:
        break;
    case TBefore::Edit:
        QVERIFY(SetAddress(rig, 42));
        break;
    case TBefore::EditBack:
        QVERIFY(SetAddress(rig, 42));
        QVERIFY(SetAddress(rig, 17));
        break;
    case TBefore::EditLeftOpen: {
        // Typed, never confirmed with Enter, the focus still in the editor.
        QTreeWidget* tree = rig.SettingsTree();
        auto* spin = qobject_cast<QSpinBox*>(
            OpenFocusedEditor(tree, tree->indexFromItem(FindRow(tree, kAddressRow), 1)));
        QVERIFY(spin);
        spin->setValue(42);
        QVERIFY(!rig.Modified());
        break;
    }
    case TBefore::Reset:
        answerer.Answer(QMessageBox::Yes);
        QTest::mouseClick(rig.Button(QStringLiteral("Сбросить")), Qt::LeftButton);
        QTRY_COMPARE(FindRow(rig.SettingsTree(), kAddressRow)->text(1), QStringLiteral("247"));
        break;
    }
    const int boxesBefore = answerer.Count();
    if (answer != QMessageBox::NoButton)
        answerer.Answer(answer);

    if (bySystem)
        window->windowHandle()->close();
    else
        window->close();
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 8000);
    QVERIFY(!window->isVisible());

    const QList<TMessageBoxAnswerer::TSeenBox> seen = answerer.Seen().mid(boxesBefore);
    QCOMPARE(answerer.CountText(kSaveQuestion), asked ? 1 : 0);
    if (asked) {
        const TMessageBoxAnswerer::TSeenBox& question = seen.first();
        QCOMPARE(question.text, kSaveQuestion);
        QCOMPARE(question.informativeText, QStringLiteral("Настройки были изменены"));
        QCOMPARE(question.icon, QMessageBox::Question);
    }
    // A save started from the question was finished before the window went.
    if (answer == QMessageBox::Yes) {
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(1).text, QStringLiteral("Настройки сохранены"));
        QCOMPARE(rig.CountFrames(16), 1);
    } else {
        QCOMPARE(rig.CountFrames(16), 0);
    }
    QCOMPARE(rig.sim.HoldingImage(2000, 48).toHex(' '), onInstrument.toHex(' '));
}

void TstCloseRoad::failedSaveOnCloseKeepsTheWindow()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0C02, true));
    TWorkWindow* window = rig.OpenInWindow();
    QSignalSpy closed(window, &TWorkWindow::windowClosed);
    QSignalSpy abandoned(window, &TWorkWindow::closeAbandoned);
    QVERIFY(rig.WaitForSettings());
    QVERIFY(SetAddress(rig, 42));
    rig.sim.SetException(16, 2000, 4);

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    answerer.Answer(QMessageBox::Yes);
    QVERIFY(!window->close());
    // Disabled while the save runs, open and usable once it has failed,
    // with the failure in front of the user; whoever waited for the window
    // to go is told that it stays.
    QVERIFY(!rig.view->isEnabled());
    QVERIFY(window->IsClosePutOff());
    QTRY_VERIFY_WITH_TIMEOUT(rig.view->isEnabled(), 8000);
    QTRY_COMPARE(abandoned.count(), 1);
    QVERIFY(!window->IsClosePutOff());
    QTRY_VERIFY(rig.view->SettingsWidget()->isEnabled());
    QCOMPARE(rig.CountFrames(16), 3); // the page's three attempts
    QVERIFY(window->isVisible());
    QCOMPARE(closed.count(), 0);
    QCOMPARE(rig.view->currentWidget(), static_cast<QWidget*>(rig.view->SettingsWidget()));
    QVERIFY(rig.Alert()->isVisible());
    QVERIFY2(rig.Alert()->text().contains(QStringLiteral("Ошибка связи")), qPrintable(rig.Alert()->text()));
    QCOMPARE(answerer.Count(), 1);
    QCOMPARE(rig.sim.HoldingImage(2000, 48).toHex(' '), SampleBlock(true).toHex(' '));

    // Still modified: closing again asks again, and No lets the window go
    // with the instrument untouched.
    answerer.Answer(QMessageBox::No);
    QVERIFY(window->close());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(abandoned.count(), 1);
    QCOMPARE(answerer.CountText(kSaveQuestion), 2);
    QCOMPARE(rig.sim.HoldingImage(2000, 48).toHex(' '), SampleBlock(true).toHex(' '));
}

// The close question is modal, yet a close delivered while it is open (the
// work window's own is under way, so it reaches the view directly) goes
// through when its question is answered No. Yes to the first question then
// finds the view gone and sends nothing.
void TstCloseRoad::closedWhileAskingSendsNothing()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0C02, true));
    TWorkWindow* window = rig.OpenInWindow();
    QSignalSpy closed(window, &TWorkWindow::windowClosed);
    QVERIFY(rig.WaitForSettings());
    QVERIFY(SetAddress(rig, 42));
    rig.sim.ClearLog();

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    bool closedMeanwhile = false;
    answerer.WhileOpen(kSaveQuestion, [&] {
        QCloseEvent close;
        QCoreApplication::sendEvent(rig.view, &close);
        closedMeanwhile = close.isAccepted();
    });
    answerer.Answer(QMessageBox::Yes);
    answerer.Answer(QMessageBox::No);
    QVERIFY(window->close());
    QVERIFY(closedMeanwhile);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!window->isVisible());
    QVERIFY(!window->IsClosePutOff());
    QTest::qWait(300);
    QCOMPARE(answerer.Texts(), QStringList({kSaveQuestion, kSaveQuestion}));
    QCOMPARE(rig.CountFrames(16), 0);
    QCOMPARE(rig.sim.HoldingImage(2000, 48).toHex(' '), SampleBlock(true).toHex(' '));
}

// A click reaches "Сохранить" through the event loop. A close handled
// before it, with nothing to ask about, has let the view go: the click
// finds nothing to send.
void TstCloseRoad::saveClickedBeforeCloseSendsNothing()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0C02, true));
    TWorkWindow* window = rig.OpenInWindow();
    QSignalSpy closed(window, &TWorkWindow::windowClosed);
    QVERIFY(rig.WaitForSettings());
    rig.view->setCurrentIndex(1);
    QVERIFY(rig.Button(QStringLiteral("Сохранить"))->isEnabled());
    rig.sim.ClearLog();

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    rig.Button(QStringLiteral("Сохранить"))->click();
    QVERIFY(window->close());
    QCOMPARE(closed.count(), 1);
    QTest::qWait(300);
    QVERIFY(!rig.view->SettingsWidget()->IsTransferBusy());
    QCOMPARE(answerer.Texts(), QStringList());
    QCOMPARE(rig.CountFrames(16), 0);
}

void TstCloseRoad::closeWaitsForRunningTransfer_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("first read still running") << false;
    QTest::newRow("save still running") << true;
}

void TstCloseRoad::closeWaitsForRunningTransfer()
{
    QFETCH(bool, save);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0C02, true));
    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    QByteArray onInstrument = SampleBlock(true);
    if (save) {
        rig.OpenInWindow();
        QVERIFY(rig.WaitForSettings());
        QVERIFY(SetAddress(rig, 42));
        onInstrument[0] = char(42);
        StoreCrc32Trailer(onInstrument);
        rig.sim.Hold(16, 2000);
        rig.view->setCurrentIndex(1);
        QTest::mouseClick(rig.Button(QStringLiteral("Сохранить")), Qt::LeftButton);
        QTRY_VERIFY(rig.view->SettingsWidget()->IsTransferBusy());
    } else {
        rig.sim.Hold(3, 2000);
        rig.OpenInWindow();
    }
    auto* window = static_cast<TWorkWindow*>(rig.top.get());
    QSignalSpy closed(window, &TWorkWindow::windowClosed);
    QSignalSpy abandoned(window, &TWorkWindow::closeAbandoned);

    // A transfer of the view is under way, whose end decides what the block
    // or the instrument holds: no question yet, the window waits for it and
    // then, with nothing left to ask about, closes by itself.
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QVERIFY(!rig.view->isEnabled());
    QVERIFY(window->IsClosePutOff());
    // The instrument held its answer to the transfer's first frame until
    // the close had been tried; a frame that comes only now is answered at
    // once.
    rig.sim.Release(save ? 16 : 3, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 8000);
    QVERIFY(!window->isVisible());
    QVERIFY(!window->IsClosePutOff());
    QCOMPARE(abandoned.count(), 0);
    QCOMPARE(answerer.CountText(kSaveQuestion), 0);
    QCOMPARE(answerer.CountText(QStringLiteral("Настройки сохранены")), save ? 1 : 0);
    QCOMPARE(rig.sim.HoldingImage(2000, 48).toHex(' '), onInstrument.toHex(' '));
}

void TstCloseRoad::closeEndsPolling_data()
{
    QTest::addColumn<int>("slowFunction"); // 0: close between cycles
    QTest::addColumn<int>("slowRegister");
    QTest::newRow("between cycles") << 0 << 0;
    QTest::newRow("while the sensor read runs") << 2 << 40;
    QTest::newRow("while the readings read runs") << 4 << 18;
}

void TstCloseRoad::closeEndsPolling()
{
    QFETCH(int, slowFunction);
    QFETCH(int, slowRegister);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0C01, false));
    if (slowFunction)   // still running when the window closes
        rig.sim.Hold(slowFunction, slowRegister);
    TWorkWindow* window = rig.OpenInWindow();
    // Completions as the pages take them: watched after the view connected.
    TQueuedTaken completions;
    completions.Watch(rig.client.get(), &ModbusClientBase::Callback);
    QVERIFY(rig.WaitForSettings());
    const QList<QTimer*> timers =
        rig.view->MeasWidget()->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(timers.size(), 1);
    if (slowFunction) {
        QTRY_COMPARE_WITH_TIMEOUT(rig.CountFrames(uint8_t(slowFunction)), 1, 8000);
    } else {
        // The first cycle has ended and the page waits for the next.
        QTRY_COMPARE_WITH_TIMEOUT(rig.CountFrames(4), 1, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.AnyRequestBusy() && completions.AllTaken() && timers.first()->isActive(), 8000);
    }
    const int framesAtClose = rig.sim.Log().size();

    QVERIFY(window->close());
    QVERIFY(rig.view->MeasWidget()->IsClosed());
    if (slowFunction)
        rig.sim.Release(slowFunction, slowRegister);

    // The running read ends and its completion is handled, without starting
    // the timer again.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.AnyRequestBusy() && completions.AllTaken(), 5000);
    QVERIFY(!timers.first()->isActive());

    // Longer than a period: nothing more is asked.
    QTest::qWait(2300);
    QCOMPARE(rig.sim.Log().size(), framesAtClose);
}

void TstCloseRoad::closedPageWithdrawsQueuedRequest()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0C01, false));
    // The settings read holds the worker past the first poll (a period
    // after opening), whose request waits in the queue behind it, until the
    // page has closed.
    rig.sim.Hold(3, 2000);
    rig.OpenInWindow();
    const auto sensorQueued = [&rig] {
        for (ModbusClientBase::TRequest* request : rig.view->MeasWidget()->Requests())
            if (request->function == 2 && rig.client->IsBusy(request))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(sensorQueued(), 4 * TVeskme::TMeasWidget::PollPeriodMs);
    QCOMPARE(rig.CountFrames(2), 0);

    QVERIFY(rig.view->MeasWidget()->close());
    QVERIFY(!sensorQueued());
    rig.sim.Release(3, 2000);
    QVERIFY(rig.WaitForSettings());
    QTest::qWait(300);
    QCOMPARE(rig.CountFrames(2), 0);
    QCOMPARE(rig.CountFrames(4), 0);
}

void TstCloseRoad::viewListsItsRequests()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0C01, false));
    rig.Open();
    const QList<ModbusClientBase::TRequest*> requests = rig.view->Requests();
    QCOMPARE(requests.size(), 3);
    // The first read is queued at construction and is among them.
    bool settingsRead = false;
    for (ModbusClientBase::TRequest* request : requests)
        if (request->startRegister == 2000 && rig.client->IsBusy(request))
            settingsRead = true;
    QVERIFY(settingsRead);
    QVERIFY(rig.WaitForSettings());
}

void TstCloseRoad::deletingDuringPollIsSafe()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0C01, false));
    rig.sim.Hold(4, 18);
    rig.OpenInWindow();
    QTRY_COMPARE_WITH_TIMEOUT(rig.CountFrames(4), 1, 8000);
    // The readings request is running; deleting the window waits for it.
    QVERIFY(rig.DestroyMidExchange(4, 18));
    QTest::qWait(50);
    QCOMPARE(rig.CountFrames(4), 1);
}

QTEST_MAIN(TstCloseRoad)
#include "tst_closeroad.moc"
