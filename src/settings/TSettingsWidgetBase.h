#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "modbus/ModbusClientBase.h"

class QHBoxLayout;
class QVBoxLayout;
class TButton;
class TLabel;
class TSettingsWidgetProto;

// A settings tab: reads ("Читать") and writes ("Сохранить") one settings
// block at holding register 2000 whose last 4 bytes are a CRC-32 of the
// rest, offers the reset to factory values ("Сбросить"), and shows the block
// in its view. The block itself belongs to the family view.
//
// The worker never touches the block: reads land in, and writes go out
// from, a transfer image owned by the page. A read with a valid trailer is
// copied into the block in the GUI thread when it completes; a failed read
// or one with a bad trailer leaves the block as it was. A save computes its
// trailer in the image; the block takes it only once the save succeeded.
//
// Until the block holds settings (read with a valid trailer in this view, or
// the factory values) it is only zero bytes that no instrument said: the page
// then offers "Читать" and "Сбросить" only, its view cannot be edited and
// nothing of it is ever written.
class TSettingsWidgetBase : public QWidget
{
    Q_OBJECT

public:
    TSettingsWidgetBase(ModbusClientBase* client, void* settingsData, int settingsSize, QWidget* parent);
    ~TSettingsWidgetBase() override;

    void SetSettingsWidget(TSettingsWidgetProto* view);
    // Shows the block as the settings now in force. Called once the block
    // holds settings: after a read or a save, or after the reset to factory
    // values; from then on the block may be edited and saved.
    void ShowSettings();

    // True from the moment the page queues its request until the page has
    // handled the completion; the family view asks it before closing.
    bool IsTransferBusy() const;

    // Whether the block holds settings to edit and save (see above).
    bool IsBlockFilled() const;

    // True after a save of several exchanges failed once a frame of it had
    // gone out (the request's frameWritten): the instrument may hold the
    // first part of the new block and the rest of the old one. A failed save
    // of which no frame went out leaves it as it was. Cleared when a page on
    // the block has read a whole block or saved one since.
    bool IsInstrumentBlockBroken() const;
    void ClearInstrumentBlockBroken();

    // Hands over, once, the block as the instrument holds it after this
    // page's last read or save, where that one took a block: what a read
    // with a valid trailer brought, or what a successful save sent. Empty
    // after a read or save that took none and once handed over; a transfer
    // outside the block (the logger's clock write) leaves it as it was. A
    // copy of its own: the view may correct the block as it draws it, and
    // the next transfer reuses the transfer image.
    std::vector<uint8_t> TakeHeldImage();

    // Stores what an editor still open holds, and closes it, so that the
    // block has everything typed before it is compared, sent or replaced.
    void CommitOpenEditors();

    // What the engineer is told, wherever it comes up, while the instrument
    // may hold a block cut in two (IsInstrumentBlockBroken).
    static QString BrokenSaveText();

    // Once a family view has taken the page, "Сохранить" stores what open
    // editors hold and asks with SaveAsked; the view decides whether and
    // when Save goes. A page on its own saves at once.
    void SetSaveAsksFirst(bool asks);

    // The save itself, asking nothing: the trailer is computed from the
    // block and the block goes. Nothing happens while the page's own
    // transfer is under way or while the block holds no settings.
    void Save();

signals:
    void SettingsUpdate(void* psettingsdata, uint32_t settingssize);
    void AreModifed(bool& modifed);
    void MakeSettingsDisable();
    void MakeSettingsEnable();
    void SettingsDefault();
    // "Сохранить" on a page whose saves are asked first (see above).
    void SaveAsked();

public slots:
    void OnSettingsDefaultClick();
    void OnSaveSettingsClick();
    void OnReadSettingsClick();
    void OnModbusQueryFinished(uint32_t error_code, ModbusClientBase::TRequest* prequest);

protected:
    // A control of a derived page that edits the block: usable only while
    // the block holds settings.
    void BindToBlock(QWidget* control);

    ModbusClientBase* client;
    ModbusClientBase::TRequest* request;
    TSettingsWidgetProto* view;
    QVBoxLayout* mainLayout;
    TLabel* alertLabel;
    QHBoxLayout* buttonLayout;
    TButton* resetButton;
    TButton* readButton;
    TButton* saveButton;
    void* settingsData;
    int settingsSize;

private:
    // The trailer, made and checked on the transfer image: what a save
    // sends and what a read brought.
    void StoreCrc();
    bool CheckCrc() const;
    void BeginTransfer();
    void Queue(uint8_t function);
    void UpdateBlockControls();
    void ShowFailure(const QString& text);
    void ShowBrokenSave();

    // Where the worker reads into and writes from; the request points here.
    // Heap-held so that a page destroyed during its own exchange can leave
    // it to the exchange until the completion arrives.
    std::vector<uint8_t>* transferImage;
    std::vector<uint8_t> heldImage;
    QPointer<ModbusClientBase> clientGuard;
    bool transferPending = false;
    bool blockFilled = false;
    bool instrumentBlockBroken = false;
    QList<QPointer<QWidget>> blockControls;
    bool saveAsksFirst = false;
};
