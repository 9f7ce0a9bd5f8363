#pragma once

class QString;
class QWidget;

// What a settings or monitor page needs from the view that shows its block:
// a tree of item groups or a device-list table. Implementations put this
// interface first among their bases, so a pointer to it and to the object
// coincide.
class TSettingsWidgetProto
{
public:
    virtual ~TSettingsWidgetProto() = default;

    // Show the bound record's current values.
    virtual void Refresh() = 0;
    // Show a transfer error on the view.
    virtual void ShowError(const QString& text) = 0;
    // Clear error marks before a transfer.
    virtual void ResetState() = 0;
    // The widget to place into the page and to show or hide.
    virtual QWidget* Widget() = 0;
};
