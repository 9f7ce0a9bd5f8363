#include "app/Startup.h"

#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include "app/SingleInstance.h"
#include "connection/TConSelectWindow.h"
#include "widgets/TOpenBoxes.h"

int RunConfigurator(QApplication& app, const QString& semaphoreKey, const QString& memoryKey)
{
    QApplication::setApplicationVersion(QStringLiteral("2.1.2.0"));

    QFile styles(QStringLiteral(":qrc/styles/styles.qss"));
    if (styles.open(QIODevice::ReadOnly)) {
        app.setStyleSheet(QString::fromUtf8(styles.readAll()));
        styles.close();
    }

    TSingleInstance instance(semaphoreKey, memoryKey);
    if (instance.AnotherRunning()) {
        QMessageBox box(QMessageBox::Warning, QString(),
                        QApplication::translate("main", "Приложение уже запущено.\nВы можете запустить только один экземпляр приложения."),
                        QMessageBox::Ok);
        TOpenBoxes::Exec(box);
        return 1;
    }

    // Destroyed before the guard and the application object: its destructor
    // waits for the requests still in the clients' hands (a save started on
    // closing the last work window among them) and the clients' worker
    // threads end with its pages.
    TConSelectWindow window;
    window.show();
    return app.exec();
}
