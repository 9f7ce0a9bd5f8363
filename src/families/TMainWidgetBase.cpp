#include "families/TMainWidgetBase.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <cstdint>
#include <cstring>
#include <vector>

#include "families/TMeasurePageBase.h"
#include "settings/TSettingsWidgetBase.h"
#include "settings/items/CloudBrokerHostCheck.h"
#include "settings/records/TBrokerSettings.h"
#include "widgets/TOpenBoxes.h"

TMainWidgetBase::TMainWidgetBase(ModbusClientBase* client, QWidget* parent) : TTab(parent), client(client)
{
}

TMainWidgetBase::~TMainWidgetBase() = default;

void TMainWidgetBase::DeletePages()
{
    // An open editor commits when it loses the focus. Take the focus off it
    // now, whether or not hiding would move it at once on this platform.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    hide();

    QList<QWidget*> doomed;
    for (auto entry = pages.crbegin(); entry != pages.crend(); ++entry)
        doomed.append(entry->page);
    if (measurementPage)
        doomed.append(measurementPage);
    pages.clear();
    measurementPage = nullptr;
    closingSavePage = nullptr;
    for (QWidget* page : doomed)
        delete page;
}

void TMainWidgetBase::AddBlockPair(void* working, void* saved, int size)
{
    std::memset(working, 0, size_t(size));
    std::memset(saved, 0, size_t(size));
    pairs.append(TBlockPair{working, saved, size});
}

static void AddIconTab(TTab* tab, QWidget* page, const QString& text, const QString& iconSet)
{
    const QString base = QStringLiteral(":/qrc/icons/") + iconSet;
    tab->AddTab(page, text, QIcon(base + QStringLiteral("_default.png")),
                QIcon(base + QStringLiteral("_selected.png")), QIcon(base + QStringLiteral("_hover.png")));
}

void TMainWidgetBase::AddMeasurementPage(TMeasurePageBase* page, const QString& text, const QString& iconSet)
{
    measurementPage = page;
    AddIconTab(this, page, text, iconSet);
}

void TMainWidgetBase::AddSettingsPage(TSettingsWidgetBase* page, ModbusClientBase::TRequest* request,
                                      const QString& text, const QString& iconSet)
{
    pages.append(TPageEntry{page, request, false});
    AddIconTab(this, page, text, iconSet);

    connect(page, &TSettingsWidgetBase::SettingsUpdate, this,
            [this, page](void*, uint32_t) { OnSettingsUpdate(page); }, Qt::QueuedConnection);
    connect(page, &TSettingsWidgetBase::MakeSettingsDisable, this,
            [this, page]() { OnMakeSettingsDisable(page); }, Qt::QueuedConnection);
    connect(page, &TSettingsWidgetBase::MakeSettingsEnable, this,
            [this, page]() { OnMakeSettingsEnable(page); }, Qt::QueuedConnection);
    connect(page, &TSettingsWidgetBase::SettingsDefault, this,
            [this, page]() { OnSettingsDefault(page); }, Qt::QueuedConnection);
    // The page reads the answer within its own call.
    connect(page, &TSettingsWidgetBase::AreModifed, this, &TMainWidgetBase::AreModifed, Qt::DirectConnection);
    connect(page, &TSettingsWidgetBase::SaveAsked, this, [this, page]() { OnSaveAsked(page); },
            Qt::QueuedConnection);
    page->SetSaveAsksFirst(true);
}

void TMainWidgetBase::StartFirstRead(TSettingsWidgetBase* page)
{
    page->OnReadSettingsClick();
}

QList<ModbusClientBase::TRequest*> TMainWidgetBase::Requests() const
{
    QList<ModbusClientBase::TRequest*> list;
    if (measurementPage)
        list += measurementPage->Requests();
    for (const TPageEntry& entry : pages)
        list.append(entry.request);
    return list;
}

TSettingsWidgetBase* TMainWidgetBase::SavingPage() const
{
    return pages.isEmpty() ? nullptr : pages.first().page;
}

void TMainWidgetBase::SetCloudBroker(const TBrokerSettings* working)
{
    cloudBroker = working;
    savedCloudBroker = nullptr;
    // The blocks are separate objects: only addresses compare across them.
    const auto at = reinterpret_cast<std::uintptr_t>(working);
    for (const TBlockPair& pair : pairs) {
        const auto begin = reinterpret_cast<std::uintptr_t>(pair.working);
        if (working && at >= begin && at + sizeof(TBrokerSettings) <= begin + std::uintptr_t(pair.size))
            savedCloudBroker =
                reinterpret_cast<const TBrokerSettings*>(static_cast<const uint8_t*>(pair.saved) + (at - begin));
    }
    // Without its saved counterpart every empty host is asked about.
    Q_ASSERT(!working || savedCloudBroker);
}

bool TMainWidgetBase::MaySaveCloudLink(TSettingsWidgetBase* page)
{
    if (!cloudBroker)
        return true;
    const bool known = heldBlocks == THeldBlocks::SavedCopies;
    return MaySaveCloudBroker(*cloudBroker, known ? savedCloudBroker : nullptr, page);
}

void TMainWidgetBase::OnSaveAsked(TSettingsWidgetBase* page)
{
    // A read that completes copies what it brought over the block, and a
    // save beside another transfer would race it to the instrument and to
    // the saved copy. A question's event loop may let a transfer start, or
    // let a close of the view through: the save goes only while the view is
    // open and no transfer runs.
    if (!EntryOf(page) || !SaveMayGo())
        return;
    if (!MaySaveCloudLink(page) || !SaveMayGo())
        return;
    page->Save();
}

bool TMainWidgetBase::SaveMayGo() const
{
    return !closeRoadFinished && !closeWaitsForTransfer && !AnyTransferRunning();
}

bool TMainWidgetBase::ClosedMeanwhile(QCloseEvent* event)
{
    if (!closeRoadFinished)
        return false;
    QWidget::closeEvent(event);
    return true;
}

void TMainWidgetBase::SetPagesShareBlock(bool share)
{
    pagesShareBlock = share;
}

QList<TSettingsWidgetBase*> TMainWidgetBase::PagesAlong(TSettingsWidgetBase* page) const
{
    if (!pagesShareBlock)
        return {page};
    QList<TSettingsWidgetBase*> list;
    for (const TPageEntry& entry : pages)
        list.append(entry.page);
    if (!list.contains(page))
        list.append(page);
    return list;
}

void TMainWidgetBase::EnablePagesAlong(TSettingsWidgetBase* page)
{
    page->setEnabled(true);
    for (TSettingsWidgetBase* other : PagesAlong(page)) {
        if (other == page)
            continue;
        // A page in the middle of its own transfer stays disabled until
        // that transfer reports its end.
        TPageEntry* entry = EntryOf(other);
        if ((entry && entry->transferOpen) || other->IsTransferBusy())
            continue;
        other->setEnabled(true);
    }
}

void TMainWidgetBase::AreModifed(bool& modifed)
{
    modifed = false;
    for (const TBlockPair& pair : pairs)
        if (std::memcmp(pair.working, pair.saved, size_t(pair.size)) != 0) {
            modifed = true;
            return;
        }
}

TMainWidgetBase::TPageEntry* TMainWidgetBase::EntryOf(const TSettingsWidgetBase* page)
{
    for (TPageEntry& entry : pages)
        if (entry.page == page)
            return &entry;
    return nullptr;
}

bool TMainWidgetBase::AnyTransferRunning() const
{
    // The page knows from the moment it queues its request until it has
    // handled the completion; its signals, queued to this view, arrive a
    // little later and cover the rest, up to the saved copies' update.
    for (const TPageEntry& entry : pages)
        if (entry.transferOpen || entry.page->IsTransferBusy())
            return true;
    return false;
}

void TMainWidgetBase::CopyWorkingToSaved()
{
    for (const TBlockPair& pair : pairs)
        std::memcpy(pair.saved, pair.working, size_t(pair.size));
}

void TMainWidgetBase::OnSettingsUpdate(TSettingsWidgetBase* page)
{
    const std::vector<uint8_t> held = page->TakeHeldImage();
    FitTakenBlocks(held.empty() ? nullptr : held.data());
    CopyWorkingToSaved();
    // A whole block was read from or written to the instrument.
    heldBlocks = THeldBlocks::SavedCopies;
    for (TSettingsWidgetBase* shown : PagesAlong(page)) {
        shown->ClearInstrumentBlockBroken();
        shown->ShowSettings();
    }
    EnablePagesAlong(page);
    if (page == closingSavePage)
        closingSaveSucceeded = true;
}

void TMainWidgetBase::OnMakeSettingsDisable(TSettingsWidgetBase* page)
{
    if (TPageEntry* entry = EntryOf(page))
        entry->transferOpen = true;
    for (TSettingsWidgetBase* disabled : PagesAlong(page))
        disabled->setEnabled(false);
}

void TMainWidgetBase::OnMakeSettingsEnable(TSettingsWidgetBase* page)
{
    if (TPageEntry* entry = EntryOf(page))
        entry->transferOpen = false;
    // The page says so from the end of the save that broke until a whole
    // block has been read or saved.
    if (page->IsInstrumentBlockBroken()) {
        heldBlocks = THeldBlocks::CutBySave;
        HeldBlocksUnknown();
    }
    EnablePagesAlong(page);

    if (!closeWaitsForTransfer || AnyTransferRunning())
        return;
    closeWaitsForTransfer = false;
    setEnabled(true);

    TSettingsWidgetBase* savePage = closingSavePage;
    closingSavePage = nullptr;
    if (savePage && !closingSaveSucceeded) {
        // The page shows why the save failed; the view stays open so the
        // user can save again or close and decline.
        setCurrentWidget(savePage);
        emit CloseAbandoned();
        return;
    }
    // Close through the top-level window (the work window), which closes
    // this view on its way. That close may be put off once more (the user
    // said Yes to a question again) or end here with the view kept.
    if (!window()->close() && !closeWaitsForTransfer)
        emit CloseAbandoned();
}

void TMainWidgetBase::OnSettingsDefault(TSettingsWidgetBase* page)
{
    // A read still running would copy what it brought over the factory
    // values; the page is disabled then, so this is only a late click
    // arriving at the wrong moment.
    if (AnyTransferRunning())
        return;
    WriteFactoryValues();
    FitTakenBlocks(nullptr);
    for (TSettingsWidgetBase* shown : PagesAlong(page))
        shown->ShowSettings();
    EnablePagesAlong(page);
}

void TMainWidgetBase::CloseRoadFinish()
{
    if (measurementPage)
        measurementPage->close();
    for (const TPageEntry& entry : pages)
        entry.page->close();
}

void TMainWidgetBase::PutCloseOff(QCloseEvent* event)
{
    closeWaitsForTransfer = true;
    setEnabled(false);
    event->ignore();
}

void TMainWidgetBase::closeEvent(QCloseEvent* event)
{
    // A view that has gone has nothing left to ask about or to send.
    if (ClosedMeanwhile(event))
        return;

    // Whatever way the close came, a value still in an open editor counts
    // before anything is compared.
    for (const TPageEntry& entry : pages)
        entry.page->CommitOpenEditors();

    if (closeWaitsForTransfer || AnyTransferRunning()) {
        PutCloseOff(event);
        return;
    }

    // A block that holds no settings has nothing to save; one whose last
    // save may have left it cut in two on the instrument must be saved again
    // even when nothing else changed.
    TSettingsWidgetBase* filledPage = SavingPage();
    bool modified = false;
    if (filledPage && filledPage->IsBlockFilled())
        AreModifed(modified);
    const bool broken = heldBlocks == THeldBlocks::CutBySave;
    if (modified || broken) {
        QMessageBox box(QMessageBox::Question, QString(), tr("Сохранить настройки?"),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setInformativeText(broken ? TSettingsWidgetBase::BrokenSaveText() + QStringLiteral("\n")
                                            + tr("Сохраните их ещё раз, чтобы восстановить.")
                                      : tr("Настройки были изменены"));
        box.setDefaultButton(QMessageBox::No);
        const bool save = TOpenBoxes::Exec(box) == QMessageBox::Yes;
        // The question's event loop may have let another close through,
        // which took the view with it; or it let a transfer start (or a
        // second close arrive that waits for one): ask again once it is over.
        if (ClosedMeanwhile(event))
            return;
        if (closeWaitsForTransfer || AnyTransferRunning()) {
            PutCloseOff(event);
            return;
        }
        TSettingsWidgetBase* savePage = SavingPage();
        if (save && savePage) {
            // Saving without the broker host declined: the view stays open
            // with the changes, unless a close went through meanwhile.
            const bool mayGo = MaySaveCloudLink(savePage);
            if (ClosedMeanwhile(event))
                return;
            if (!mayGo) {
                event->ignore();
                return;
            }
            if (closeWaitsForTransfer || AnyTransferRunning()) {
                PutCloseOff(event);
                return;
            }
            savePage->Save();
            if (savePage->IsTransferBusy()) {
                closingSavePage = savePage;
                closingSaveSucceeded = false;
                EntryOf(savePage)->transferOpen = true;
                PutCloseOff(event);
                return;
            }
            // The page could not start the save: keep the view open rather
            // than drop the changes.
            event->ignore();
            return;
        }
    }

    closeRoadFinished = true;
    CloseRoadFinish();
    QWidget::closeEvent(event);
}
