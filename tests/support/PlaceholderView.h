#pragma once

#include <QtCore/QSize>
#include <QtWidgets/QWidget>

#include "connection/TFamilyViewFactory.h"

class ModbusClientBase;
class TSettingsTreewidget;

// A light stand-in for a family view, for tests of what surrounds the views
// (the connection window, the work window, the history): a widget of the
// family's minimum size that shows only the instrument's identity group and
// asks the instrument nothing.
class TPlaceholderView : public QWidget
{
    Q_OBJECT

public:
    TPlaceholderView(ModbusClientBase* client, const char* deviceDescriptor, const QSize& minimumSize,
                     QWidget* parent);

    // A creator's answer for `family`, for TFamilyViewFactory::SetCreator.
    static TFamilyViewFactory::TView Create(TFamilyViewFactory::TFamily family, ModbusClientBase* client,
                                            const char* deviceDescriptor, QWidget* parent);

    // The minimum size of the family's real view.
    static QSize MinimumSize(TFamilyViewFactory::TFamily family);

    TSettingsTreewidget* Tree() const { return tree; }

private:
    ModbusClientBase* client;
    TSettingsTreewidget* tree;
};
