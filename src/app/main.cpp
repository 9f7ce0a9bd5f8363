/*
 * Registers the resources before RunConfigurator opens its style sheet from them.
 */
#include "app/Resources.h"
#include "app/Startup.h"

#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
    InitResources();
    QApplication app(argc, argv);
    return RunConfigurator(app);
}
