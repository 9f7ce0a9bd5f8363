#pragma once

#include <QtWidgets/QMainWindow>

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

    QWidget* MainWidget() const { return mainWidget; }

signals:
    // The connection window comes back on this.
    void windowClosed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ModbusClientBase* client;
    QWidget* mainWidget = nullptr;
};
