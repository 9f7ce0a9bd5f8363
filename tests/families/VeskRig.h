#pragma once

// A simulated transmitter on TCP or RTU, a client on it and the view under
// test, with the lookups the transmitter tests share.

#include <QtCore/QByteArray>
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QTreeWidget>

#include <cstring>
#include <memory>

#include "support/FamilyRig.h"
#include "support/InstrumentSimulator.h"
#include "support/MemoryImage.h"
#include "app/Resources.h"
#include "connection/TWorkWindow.h"
#include "families/veskme/TMainWidget.h"
#include "families/veskme/TMeasWidget.h"
#include "families/veskme/TSettingsWidget.h"
#include "families/veskme/TVeskMeasTree.h"
#include "families/veskme/TVeskSettingsBlock.h"
#include "settings/TDevInfo.h"
#include "settings/items/TVeskMeasData.h"
#include "widgets/TButton.h"
#include "widgets/TLabel.h"

namespace veskrig {

using familyrig::FindButton;
using familyrig::LinkName;
using familyrig::TLink;

// Frames as the simulator logged them, brought to the RTU form (address,
// PDU, CRC) whichever link carried them, so one expectation fits both.
inline QByteArray RtuForm(const TLoggedFrame& logged)
{
    if (logged.headerLength == 1)
        return logged.frame;
    QByteArray adu = logged.frame.mid(6); // unit identifier and PDU
    const uint16_t crc = TestCrc16(adu);
    adu.append(char(crc & 0xFF));
    adu.append(char(crc >> 8));
    return adu;
}

inline QList<QByteArray> RtuForms(const QList<TLoggedFrame>& log)
{
    QList<QByteArray> frames;
    for (const TLoggedFrame& logged : log)
        frames.append(RtuForm(logged));
    return frames;
}

inline const QByteArray kReadRsBlock = QByteArray::fromHex("F70307D0000C51D4");
inline const QByteArray kReadEthernetBlock = QByteArray::fromHex("F70307D0001851DB");
inline const QByteArray kReadSensor = QByteArray::fromHex("F702002800012D54");
inline const QByteArray kReadMeasurements = QByteArray::fromHex("F70400120016C557");

// A valid block of either variant, with settings unlike the factory ones.
inline QByteArray SampleBlock(bool ethernet)
{
    TVeskSettingsBlock::Ethernet block{};
    block.mbrtu.address = 17;
    block.mbrtu.baudCode = 5;     // 38400
    block.mbrtu.parity = 2;       // odd
    block.mbrtu.stopBits = 3;     // 1.5
    block.mbrtu.responseTime = 4;
    block.mbtcpip.ipAddress = 0x0302010A; // 10.1.2.3
    block.mbtcpip.netMask = 0x0000FFFF;   // 255.255.0.0
    block.mbtcpip.gateway = 0xFE02010A;   // 10.1.2.254
    block.mbtcpip.dnsServer = 0x0404080A; // 10.8.4.4
    block.mbtcpip.dhcp = 0;
    block.mbtcpip.keepAlive = 120;
    QByteArray image = ImageOf(block);
    if (!ethernet) {
        image = image.left(20);
        image.append(4, '\0');
    }
    StoreCrc32Trailer(image);
    return image;
}

inline TVeskMeasData SampleReadings()
{
    TVeskMeasData data{};
    data.rawHumidity = 44.0f;
    data.humidity = 45.3f;
    data.rawTemperature = 20.0f;
    data.temperature = 21.27f;
    data.dewPoint = -5.2f;
    return data;
}

inline QTreeWidgetItem* FindTitle(QTreeWidget* tree, const QString& title)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == title)
            return tree->topLevelItem(i);
    return nullptr;
}

inline QTreeWidgetItem* FindRow(QTreeWidget* tree, const QString& label)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = tree->topLevelItem(i);
        for (int j = 0; j < group->childCount(); ++j)
            if (group->child(j)->text(0) == label)
                return group->child(j);
    }
    return nullptr;
}

inline QStringList Titles(QTreeWidget* tree)
{
    QStringList titles;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        titles.append(tree->topLevelItem(i)->text(0));
    return titles;
}

struct TRig : familyrig::TFamilyRig<TVeskme::TMainWidget>
{
    bool Start(TLink link, uint16_t deviceType, bool ethernetBlock)
    {
        info.DeviceType = deviceType;
        info.FirmwareVersion = 0x1023;
        info.SerialHigh = 0;
        info.SerialLow = 5;
        sim.SetHoldingImage(2000, SampleBlock(ethernetBlock));
        sim.SetInputImage(18, ImageOf(SampleReadings()));
        sim.SetDiscreteInputs(40, {false});
        return StartLink(link);
    }

    // The transmitter tests use the view unshown.
    TVeskme::TMainWidget* Open() { return Create(); }

    TWorkWindow* OpenInWindow() { return TFamilyRig::OpenInWindow(QStringLiteral("ВЕСК-М")); }

    QTreeWidget* MeasTree() const { return view->MeasWidget()->Tree(); }
    TButton* Button(const QString& text) const { return FindButton(view->SettingsWidget(), text); }
    TLabel* Alert() const { return view->SettingsWidget()->findChild<TLabel*>(); }

    // The settings page shows the block read at construction.
    bool SettingsShown() const
    {
        QTreeWidgetItem* row = FindRow(SettingsTree(), QStringLiteral("Сетевой адрес Modbus"));
        return row && row->text(1) == QStringLiteral("17") && view->SettingsWidget()->isEnabled();
    }

    bool WaitForSettings(int timeoutMs = 8000) const
    {
        return familyrig::WaitFor([this] { return SettingsShown(); }, timeoutMs);
    }
};

} // namespace veskrig

namespace veskrig {

// Opens the value editor of a row as the user would, lets `fill` set it and
// commits it with Enter. False when the row, its editor or the commit is
// missing.
template <class Editor, class Fill>
bool EditRow(QTreeWidget* tree, const QString& label, Fill fill)
{
    return familyrig::EditItem<Editor>(tree, FindRow(tree, label), fill);
}

} // namespace veskrig
