#include "app/Resources.h"
#include "app/SingleInstance.h"
#include "connection/TConSelectWindow.h"

#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

int main(int argc, char** argv)
{
    InitResources();
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("2.1.2.0"));

    QFile styles(QStringLiteral(":qrc/styles/styles.qss"));
    if (styles.open(QIODevice::ReadOnly)) {
        app.setStyleSheet(QString::fromUtf8(styles.readAll()));
        styles.close();
    }

    TSingleInstance instance;
    if (instance.AnotherRunning()) {
        QMessageBox::warning(nullptr, QString(),
            QApplication::translate("main", "Приложение уже запущено.\nВы можете запустить только один экземпляр приложения."));
        return 1;
    }

    TConSelectWindow window;
    window.show();
    return app.exec();
}
