#pragma once

#include <QtCore/QSize>
#include <QtWidgets/QWidget>

class ModbusClientBase;
class TSettingsTreewidget;

// Stands in for a family view that is not built yet: a widget of the
// family's minimum size showing the instrument's identity group, so a
// connection to any supported instrument opens a working window.
class TPlaceholderView : public QWidget
{
    Q_OBJECT

public:
    TPlaceholderView(ModbusClientBase* client, const char* deviceDescriptor, const QSize& minimumSize,
                     QWidget* parent);

    TSettingsTreewidget* Tree() const { return tree; }

private:
    ModbusClientBase* client;
    TSettingsTreewidget* tree;
};
