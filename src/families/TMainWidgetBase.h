#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>

#include "modbus/ModbusClientBase.h"
#include "widgets/TTab.h"

class QCloseEvent;
class TMeasurePageBase;
class TSettingsWidgetBase;
struct TBrokerSettings;

// The frame every instrument family's view is built on: a tab widget whose
// first tab polls the instrument and whose other tabs are settings pages
// bound to the family's settings blocks. For each block the view keeps a
// working copy (what the pages read into, show, edit and write from) and a
// saved copy (the image last read from or saved to the instrument, with the
// corrections of FitTakenBlocks); "modified" means that any working copy
// differs from its saved one.
//
// Closing the view, however it is asked for:
// - an editor still open on a settings page stores its value first;
// - while one of its own settings transfers is queued or running, the close
//   is put off until that transfer has ended: a read that completes copies
//   what it brought over the block, and a save's outcome decides what the
//   instrument holds, so nothing can be compared or sent before then;
// - if settings were modified, or a save of several exchanges failed after
//   a frame of it had gone out (the instrument may then hold a block cut in
//   two), the user is asked whether to save them; a block that never held
//   settings is not asked about; on Yes the save is started and the view
//   stays open, disabled, until the save has ended: a saved block closes
//   the view, a failed save leaves it open with the error shown, so that
//   the user can retry or close again;
// - otherwise the measurement page and the settings pages are closed and
//   the view accepts the close. From then on the view asks and sends
//   nothing: a later close is accepted as it comes, and a question left
//   open meanwhile (a close can come in while one is) starts no save.
// A view that puts its close off ignores the close event, which keeps the
// work window around it open; the view closes that window itself later, or
// says with CloseAbandoned that it stays.
//
// Every save, from "Сохранить" or from the close question, goes through the
// view: a cloud instrument's block that would cut the instrument's link to
// the cloud service is asked about first, and a save goes only while the
// view is open and no transfer of it runs, also after a question has let
// others start or a close go through.
class TMainWidgetBase : public TTab
{
    Q_OBJECT

public:
    // Every request the view's pages may have queued or running, so that
    // whoever frees the view can first make sure the client is done with
    // them.
    QList<ModbusClientBase::TRequest*> Requests() const;

    // A close has been asked for and waits for a transfer of the view to
    // end; it then goes on by itself (or is given up, below).
    bool IsClosePutOff() const { return closeWaitsForTransfer; }

public slots:
    // Asked directly (not queued) by the settings pages before a read.
    void AreModifed(bool& modifed);

signals:
    // A close that was put off ended with the view still open: its save
    // failed, or going on with the close was refused. Whoever waited for
    // the view to go must not wait any longer.
    void CloseAbandoned();

protected:
    TMainWidgetBase(ModbusClientBase* client, QWidget* parent);
    ~TMainWidgetBase() override;

    // Registers a working/saved pair and fills both with zero bytes. The
    // storage belongs to the derived view and lives as long as it does.
    void AddBlockPair(void* working, void* saved, int size);

    // Adds the polling page as a tab; the frame only ever closes it.
    void AddMeasurementPage(TMeasurePageBase* page, const QString& text, const QString& iconSet);

    // Adds a settings page as a tab and wires its signals; `request` is the
    // page's transfer request.
    void AddSettingsPage(TSettingsWidgetBase* page, ModbusClientBase::TRequest* request, const QString& text,
                         const QString& iconSet);

    // Starts the first settings read of `page`. Both copies are still equal,
    // so the page asks nothing.
    void StartFirstRead(TSettingsWidgetBase* page);

    // The family's factory values, written into every working block of every
    // variant; the saved copies stay as they are.
    virtual void WriteFactoryValues() = 0;

    // Where a family's views correct what they show (records whose fields
    // do not fit together), the same corrections applied to every working
    // block as it is taken from a read, a save or the factory values, before
    // the saved copy is made of it: a read never counts as a change, and the
    // corrections reach the instrument only with a save the user makes.
    // Until then the instrument may hold such a record otherwise than the
    // views show it. `held` is the page's block as the instrument now holds
    // it: what the read brought or the save sent, as the page took it (a
    // view may have corrected the block itself as it drew it). Null for the
    // factory values, which the instrument was never asked about.
    virtual void FitTakenBlocks(const void* held) { Q_UNUSED(held) }

    // A save broke off after a frame of it had gone out: until the next
    // read or save, nothing is known of what the instrument holds. Called
    // as the frame takes the end of that save, and again as it takes the
    // end of each later transfer of that page (a failed read, the logger's
    // clock write) for as long as the page says its block may be cut in two.
    virtual void HeldBlocksUnknown() {}

    // The page whose save the close question starts: the first settings
    // page unless a family says otherwise.
    virtual TSettingsWidgetBase* SavingPage() const;

    // For a family whose broker group shows the cloud form: the broker
    // record, within a registered working block, that its pages save. A
    // save that would leave its host empty is asked about first, unless the
    // instrument is known to hold no host either.
    void SetCloudBroker(const TBrokerSettings* working);

    // Pages and their views point into the blocks and the lists a family
    // keeps as members, which are gone before QWidget deletes its children.
    // Every family destructor calls this first: an editor still open gets
    // to commit while all of them exist, then the pages go, the settings
    // pages last to first and the measurement page after them.
    void DeletePages();

    // For views whose settings pages all show one and the same block: what
    // one page reports (a read or save, the start and end of a transfer, a
    // reset) is then shown on, and disables or enables, every settings page,
    // not only the one that reported it. Off unless a family turns it on.
    void SetPagesShareBlock(bool share);

    void closeEvent(QCloseEvent* event) override;

    ModbusClientBase* client;

private:
    struct TBlockPair
    {
        void* working;
        void* saved;
        int size;
    };
    struct TPageEntry
    {
        TSettingsWidgetBase* page;
        ModbusClientBase::TRequest* request;
        // From the page's disable signal until its enable signal has been
        // handled here, which is after the saved copies have been updated.
        bool transferOpen;
    };

    TPageEntry* EntryOf(const TSettingsWidgetBase* page);
    bool AnyTransferRunning() const;
    // A save may go now: the view is open and none of its transfers runs.
    bool SaveMayGo() const;
    // Whether the view has gone already, with an earlier close: one that
    // may have come in while a question of the road handling `event` was
    // open. `event` is then accepted as it is, nothing asked or saved.
    bool ClosedMeanwhile(QCloseEvent* event);
    // Whether `page` may save what the blocks hold; may ask, over the page.
    bool MaySaveCloudLink(TSettingsWidgetBase* page);
    void OnSaveAsked(TSettingsWidgetBase* page);
    void CopyWorkingToSaved();
    // The pages a report of `page` acts on.
    QList<TSettingsWidgetBase*> PagesAlong(TSettingsWidgetBase* page) const;
    // Enables `page` and, when pages share the block, every other page that
    // has no transfer of its own open.
    void EnablePagesAlong(TSettingsWidgetBase* page);
    void PutCloseOff(QCloseEvent* event);
    void CloseRoadFinish();

    void OnSettingsUpdate(TSettingsWidgetBase* page);
    void OnMakeSettingsDisable(TSettingsWidgetBase* page);
    void OnMakeSettingsEnable(TSettingsWidgetBase* page);
    void OnSettingsDefault(TSettingsWidgetBase* page);

    TMeasurePageBase* measurementPage = nullptr;
    QList<TBlockPair> pairs;
    QList<TPageEntry> pages;

    // The cloud broker record of the working block and its saved copy.
    const TBrokerSettings* cloudBroker = nullptr;
    const TBrokerSettings* savedCloudBroker = nullptr;
    // What is known of the blocks on the instrument: nothing before a read
    // or save has succeeded; the saved copies after one; nothing again once
    // a save broke off after a frame of it had gone out (the instrument may
    // hold a block cut in two), until a whole block is read or saved. Set
    // as the frame takes a transfer's outcome; the cloud broker check, the
    // close question and a family's held records all follow it. One for the
    // view: a family's settings pages are one page, or share one block.
    enum class THeldBlocks { NotRead, SavedCopies, CutBySave };
    THeldBlocks heldBlocks = THeldBlocks::NotRead;

    bool pagesShareBlock = false;
    // The close road has let the view go, possibly while a question on a
    // save road was still open: nothing is sent from it any more.
    bool closeRoadFinished = false;
    // Close put off until the running transfers have ended.
    bool closeWaitsForTransfer = false;
    // The save started from the close question, and whether it succeeded.
    TSettingsWidgetBase* closingSavePage = nullptr;
    bool closingSaveSucceeded = false;
};
