#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QMainWindow>

#include <functional>

#include "connection/TFamilyViewFactory.h"

class ModbusClientBase;
class QCloseEvent;

// The top-level window of one connection: names the instrument and the
// connection in its title and hosts the family view.
class TWorkWindow : public QMainWindow
{
    Q_OBJECT

public:
    // `client` is not owned and must outlive the window.
    TWorkWindow(ModbusClientBase* client, const QString& deviceName, QWidget* parent = nullptr);

    // Installs the family view: the window takes the view's present width
    // for good and most of the screen's height.
    void SetMainWidget(QWidget* view);
    // The same for a view from the factory, with its word on closes it puts
    // off.
    void SetMainWidget(const TFamilyViewFactory::TView& view);

    QWidget* MainWidget() const { return mainWidget; }

    // The view has put a close off until a transfer of its own has ended
    // (a save it started on closing): the window goes later by itself,
    // with windowClosed, or stays with closeAbandoned.
    bool IsClosePutOff() const;

    // The view is on its way through a close of this window (a question of
    // it may be open). Meanwhile a further close() says yes at once without
    // asking anyone, as for any widget that is closing: it must not be
    // taken as the window gone.
    bool IsClosing() const;

    // A box of the view is open, a question or a notice: the code that
    // opened it goes on with the view once it is answered, so nothing may
    // take this window away before then.
    bool HasOpenBox() const;

signals:
    // The connection window comes back on this.
    void windowClosed();
    // A close the view had put off did not come about; the window stays.
    void closeAbandoned();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ModbusClientBase* client;
    QPointer<QWidget> mainWidget;
    std::function<bool()> viewPutsCloseOff;
    bool closing = false;
};
