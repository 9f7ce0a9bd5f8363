/*
 * Decides from the first byte of each host whether a save needs a question, and asks it only when
 * the new host is empty and the held one is set or unknown.
 */
#include "settings/items/CloudBrokerHostCheck.h"

#include <QMessageBox>

#include "settings/items/TBrokerSettingsItem.h"
#include "settings/records/TBrokerSettings.h"
#include "widgets/TOpenBoxes.h"

bool MaySaveCloudBroker(const TBrokerSettings& broker, const TBrokerSettings* held, QWidget* page)
{
    if (broker.host[0] != '\0' || (held && held->host[0] == '\0'))
        return true;
    QMessageBox box(page);
    box.setIcon(QMessageBox::Question);
    box.setText(TBrokerSettingsItem::tr("%1 не задан").arg(TBrokerSettingsItem::HostLabel()));
    box.setInformativeText(TBrokerSettingsItem::tr("Прибор потеряет связь с облачным сервисом." "\n"
                                                   "Адрес можно задать на вкладке \"Настройки\"." "\n"
                                                   "Сохранить настройки без адреса?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Enter pressed straight away chooses No, and the save does not go.
    box.setDefaultButton(QMessageBox::No);
    return TOpenBoxes::Exec(box) == QMessageBox::Yes;
}
