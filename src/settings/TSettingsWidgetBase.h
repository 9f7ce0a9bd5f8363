#pragma once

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
// or one with a bad trailer leaves the block as it was.
class TSettingsWidgetBase : public QWidget
{
    Q_OBJECT

public:
    TSettingsWidgetBase(ModbusClientBase* client, void* settingsData, int settingsSize, QWidget* parent);
    ~TSettingsWidgetBase() override;

    void SetSettingsWidget(TSettingsWidgetProto* view);
    void ShowSettings();
    void StoreCrc();
    bool CheckCrc();

    // True from the moment the page queues its request until the page has
    // handled the completion; the family view asks it before closing.
    bool IsTransferBusy() const;

signals:
    void SettingsUpdate(void* psettingsdata, uint32_t settingssize);
    void AreModifed(bool& modifed);
    void MakeSettingsDisable();
    void MakeSettingsEnable();
    void SettingsDefault();

public slots:
    void OnSettingsDefaultClick();
    void OnSaveSettingsClick();
    void OnReadSettingsClick();
    void OnModbusQueryFinished(uint32_t error_code, ModbusClientBase::TRequest* prequest);

protected:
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
    static bool TrailerMatches(const uint8_t* block, int size);
    void BeginTransfer();
    void Queue(uint8_t function);
    void CommitOpenEditors();
    void ShowFailure(const QString& text);
    void ShowSuccess();

    // Where the worker reads into and writes from; the request points here.
    // Heap-held so that a page destroyed during its own exchange can leave
    // it to the exchange until the completion arrives.
    std::vector<uint8_t>* transferImage;
    QPointer<ModbusClientBase> clientGuard;
    bool transferPending = false;
};
