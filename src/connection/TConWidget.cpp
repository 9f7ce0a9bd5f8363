/*
 * Hands the parent to QWidget, so a parent deletes its page.
 */
#include "connection/TConWidget.h"

TConWidget::TConWidget(QWidget* parent) : QWidget(parent)
{
}
