/*
 * Shows the modem's state as read-only rows, decoded from one packed status word and a block of
 * identifier text. The variant chosen at construction decides whether the text holds IMEI and
 * ICCID or a MAC address, and how failures are worded. UpdateView unpacks the fields, shows the
 * identifiers and the link state, and then branches on the modem state: after a successful start
 * the MQTT, NTP and ICMP rows apply, otherwise they are hidden and an error text takes their
 * place. Rows are created once and later just hidden or shown.
 */
#include "settings/items/TModemstateItems.h"

#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cstring>

#include "settings/items/GroupRows.h"
#include "settings/items/TQivLinkState.h"

namespace {

// A text field of the image: UTF-8 up to its first NUL, never past its
// width (the instrument may fill a field without a terminator).
QString FieldText(const char* field, int width)
{
    // A null field gives an empty text, which ShowIdentifier turns into a hidden row.
    if (!field)
        return QString();
    // The search is limited to the width, so a field without a NUL is taken whole and the next
    // field is not read. A NUL in the first byte gives an empty text.
    const void* nul = std::memchr(field, 0, size_t(width));
    const int length = nul ? int(static_cast<const char*>(nul) - field) : width;
    return QString::fromUtf8(field, length);
}

// Shifts before masking, so the mask is given for bit 0 upwards: the word 0x0D with shift 2 and
// mask 3 gives 3.
uint32_t Field(uint32_t word, uint32_t shift, uint32_t mask)
{
    return (word >> shift) & mask;
}

// A row that shows a state text and is hidden when the state does not apply.
void ShowState(QTreeWidgetItem* row, const QStringList& texts, uint32_t state)
{
    // value() gives an empty text for a state outside the list, where at() would need a valid
    // index.
    row->setText(1, texts.value(int(state)));
    row->setHidden(state == TQivLinkStatus::NotApplicable);
}

// A row that shows an identifier and is hidden while it is empty.
void ShowIdentifier(QTreeWidgetItem* row, const QString& text)
{
    row->setText(1, text);
    row->setHidden(text.isEmpty());
}

} // namespace

// Both text members point to the same block, and the variant decides which one is read. Status and
// text are kept as pointers and read on each refresh, so they must outlive the group.
TModemstateItems::TModemstateItems(int variant, const TQivLinkStatus* status, const char* text, QTreeWidget* tree)
    : TSettingsItemsGroup(NewTopLevelTitleRow(tree, tr("Состояние модема")), tree)
    , lteVariant(variant != 0)
    , status(status)
    , lteText(text)
    , wifiText(text)
{
    // The instrument's own words, shown as they are.
    stateTexts = QStringList{QStringLiteral("Успешно"), QStringLiteral("Что-то не так"), QStringLiteral("---"),
                             QStringLiteral("Таймаут")};
    // Indexed by the two-bit link field, so the order is fixed and the four texts cover its values
    // 0 to 3.
    linkTexts = QStringList{QStringLiteral("нет связи"), QStringLiteral("поиск сети"), QStringLiteral("на связи"),
                            QStringLiteral("ошибка соединения")};

    imeiRow = NewValueRow(node, tr("Идентификационный номер мобильного оборудования (Imei)"));
    iccidRow = NewValueRow(node, tr("Идентификационный номер SIM (Iccid)"));
    macRow = NewValueRow(node, tr("Сетевой адрес устройства (Mac)"));
    modemRow = NewValueRow(node, tr("Состояние инициализации модема"));
    modemErrorRow = NewValueRow(modemRow, tr("Код ошибки инициализации модема"));
    mqttRow = NewValueRow(node, tr("Клиент Mqtt"));
    mqttInitRow = NewValueRow(mqttRow, tr("Состояние инициализации Mqtt"));
    mqttPublishRow = NewValueRow(mqttRow, tr("Результат публикации Mqtt"));
    mqttErrorRow = NewValueRow(mqttRow, tr("Код ошибки Mqtt"));
    ntpRow = NewValueRow(node, tr("Состояние запроса Ntp"));
    icmpRow = NewValueRow(node, tr("Состояние запроса Icmp"));

    // Disabled until the first refresh; the identifiers appear only once
    // the instrument reports them.
    SetState(false, false, QIcon(QString()), QString());
    imeiRow->setHidden(true);
    iccidRow->setHidden(true);
    macRow->setHidden(true);
}

void TModemstateItems::UpdateView()
{
    node->setExpanded(true);
    // Without a status the rows keep the look the constructor gave them.
    if (!status)
        return;

    // One copy of the word serves all the fields, so they belong to the same moment even if the
    // source is updated later.
    const uint32_t s = status->status;
    const uint32_t modem = Field(s, TQivLinkStatus::ModemStateShift, TQivLinkStatus::TwoBits);
    // The "no error" constant doubles as the mask: a field with all its bits set means that there
    // is no code. The MQTT error below works the same way.
    const uint32_t modemError = Field(s, TQivLinkStatus::ModemErrorShift, TQivLinkStatus::NoModemError);
    const uint32_t link = Field(s, TQivLinkStatus::LinkShift, TQivLinkStatus::TwoBits);
    const uint32_t mqttInit = Field(s, TQivLinkStatus::MqttInitShift, TQivLinkStatus::TwoBits);
    const uint32_t mqttPublish = Field(s, TQivLinkStatus::MqttPublishShift, TQivLinkStatus::TwoBits);
    const uint32_t mqttError = Field(s, TQivLinkStatus::MqttErrorShift, TQivLinkStatus::NoMqttError);
    const uint32_t ntp = Field(s, TQivLinkStatus::NtpShift, TQivLinkStatus::TwoBits);
    const uint32_t icmp = Field(s, TQivLinkStatus::IcmpShift, TQivLinkStatus::TwoBits);

    // The other variant's identifier rows stay hidden from construction on.
    if (lteVariant) {
        ShowIdentifier(imeiRow, FieldText(lteText, TQivLinkState::ImeiWidth));
        // The ICCID follows the IMEI directly in the block. The null test comes before the offset,
        // because adding to a null pointer would give a pointer that FieldText could not recognise
        // as missing.
        ShowIdentifier(iccidRow, FieldText(lteText ? lteText + TQivLinkState::ImeiWidth : nullptr,
                                           TQivLinkState::IccidWidth));
    } else {
        ShowIdentifier(macRow, FieldText(wifiText, TQivLinkState::MacWidth));
    }

    const bool online = link == TQivLinkStatus::Connected;
    SetState(true, false,
             QIcon(online ? QStringLiteral(":/qrc/icons/online.png") : QStringLiteral(":/qrc/icons/offline.png")),
             linkTexts.value(int(link)));

    ShowState(modemRow, stateTexts, modem);
    // Preliminary: the branches below hide this row again after a successful start and show it for
    // every Wi-Fi failure, so this result lasts just for a failed modem of the LTE variant.
    modemErrorRow->setHidden(modemError == TQivLinkStatus::NoModemError);

    if (modem == 0) {
        // The modem started: the stages after it apply.
        mqttRow->setHidden(false);
        mqttRow->setExpanded(true);
        modemErrorRow->setHidden(true);
        // ShowState also brings back rows that an earlier failure had hidden, so a modem that
        // recovers needs no other reset.
        ShowState(icmpRow, stateTexts, icmp);
        ShowState(ntpRow, stateTexts, ntp);
        ShowState(mqttInitRow, stateTexts, mqttInit);
        ShowState(mqttPublishRow, stateTexts, mqttPublish);
        mqttErrorRow->setHidden(true);
        // The lowest bit separates bad states from the rest: 1 (something wrong) and 3 (timeout)
        // are odd, 0 (success) and 2 ("---") are even.
        const bool initFailed = (mqttInit & 1) != 0;
        const bool publishFailed = (mqttPublish & 1) != 0;
        // Must come after ShowState, which would otherwise overwrite the specific text with the
        // general one.
        if (initFailed)
            mqttInitRow->setText(1, tr("Ошибка подключения"));
        if (publishFailed)
            mqttPublishRow->setText(1, tr("Ошибка публикации"));
        // A code is shown just together with a failure, so a code left in the word after a success
        // does not appear.
        if ((initFailed || publishFailed) && mqttError != TQivLinkStatus::NoMqttError) {
            mqttErrorRow->setText(1, tr("%1").arg(mqttError));
            mqttErrorRow->setHidden(false);
        }
    } else {
        // The stages after the modem cannot be judged when it has not started, so their rows are
        // hidden whatever the word says about them.
        for (QTreeWidgetItem* row : {mqttRow, mqttInitRow, mqttPublishRow, mqttErrorRow, ntpRow, icmpRow})
            row->setHidden(true);

        QString error;
        if (lteVariant) {
            switch (modemError) {
            case 501:
                error = tr("IMEI не установлен");
                break;
            case 502:
                error = tr("Ошибка записи IMEI");
                break;
            case 503:
                error = tr("Нет поддержки второй Sim(надо перешить модем)");
                break;
            case 510:
                error = tr("Таймаут, проверьте внешнее питание");
                break;
            default:
                // Codes 10 to 18 share one SIM text; other codes without a case of their own get
                // the general one. The number added below still tells them apart.
                error = (modemError >= 10 && modemError <= 18) ? tr("Ошибка Sim-карты") : tr("Ошибка");
                break;
            }
        } else {
            switch (status->wifiError) {
            case 2:
                error = tr("Неверный пароль для Wi-fi");
                break;
            case 3:
                error = tr("Wi-fi -сеть не найдена");
                break;
            default:
                error = tr("Ошибка соединения с Wi-fi");
                break;
            }
            // A timeout takes precedence over the text chosen from the error word.
            if (modem == 3)
                error = tr("Таймаут модема");
            // A Wi-Fi module's failure is explained by its own error word,
            // whether or not the modem reported a code.
            modemErrorRow->setHidden(false);
        }
        modemRow->setExpanded(true);
        // On the LTE variant code 502 gives the IMEI write error text followed by "(502)".
        modemErrorRow->setText(1, error + tr("(%1)").arg(modemError));
    }

    for (int i = 0; i < node->childCount(); ++i)
        SetBoldRecursive(node->child(i));
}
