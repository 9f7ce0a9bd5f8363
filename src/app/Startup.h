#pragma once

#include <QtCore/QString>

class QApplication;

// Everything the program does once its application object exists: version,
// style sheet, single-instance guard, the connection window and the event
// loop. Returns 1 when another instance runs, else the event loop's code.
// The guard's keys are parameters so that tests need not take the real ones.
int RunConfigurator(QApplication& app, const QString& semaphoreKey = QStringLiteral("Config"),
                    const QString& memoryKey = QStringLiteral("Kordan"));
