#include "connection/TConSelectWindow.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

TConSelectWindow::TConSelectWindow(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Подключение"), this));
}
