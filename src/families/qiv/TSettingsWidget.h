#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QPointer>

#include <cstdint>

#include "families/qiv/TQivSettingsBlock.h"
#include "settings/TSettingsWidgetBase.h"

class TButton;
class TSettingsTreewidget;

namespace TQiv {

// The logger's settings page, on the block of its variant and model; it
// also sets the logger's clock.
class TSettingsWidget : public TSettingsWidgetBase
{
    Q_OBJECT

public:
    TSettingsWidget(ModbusClientBase* client, const char* deviceDescriptor, TQivSettingsBlock::Lite2* lite2,
                    TQivSettingsBlock::Lite3* lite3, TQivSettingsBlock::Rs2* rs2, TQivSettingsBlock::Rs3* rs3,
                    TQivSettingsBlock::Lte2* lte2, TQivSettingsBlock::Lte3* lte3, TQivSettingsBlock::Wifi2* wifi2,
                    TQivSettingsBlock::Wifi3* wifi3, QWidget* parent);
    ~TSettingsWidget() override;

    // The page's transfer request and its clock request, for the view's
    // list of requests.
    ModbusClientBase::TRequest* Request() const { return request; }
    ModbusClientBase::TRequest* ClockRequest() const { return clockRequest; }

    // The logger keeps local wall-clock time with no zone: the clock value
    // is the local date and time read as if it were UTC, in seconds since
    // 1970, kept in 32 bits.
    static uint32_t ClockValue(const QDateTime& local);

public slots:
    void OnModbusRsFinished(uint32_t error_code, ModbusClientBase::TRequest* prequest);

private:
    void OnSetTimeClick();

    ModbusClientBase* client;
    ModbusClientBase::TRequest* clockRequest;
    // The clock request's buffer.
    uint32_t clockValue = 0;
    TButton* setTimeButton;
    TSettingsTreewidget* tree;
    // From the click until the clock write's completion has been handled.
    bool clockPending = false;
    // The client may be gone before the page is.
    QPointer<ModbusClientBase> clientGuard;
};

} // namespace TQiv
