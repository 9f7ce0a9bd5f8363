#include "connection/TConWidget.h"

TConWidget::TConWidget(QWidget* parent) : QWidget(parent)
{
}

ModbusClientBase* TConWidget::GetClient()
{
    return ClientFor(Choice());
}

void TConWidget::OnConnected()
{
    OnConnectedTo(Choice());
}
