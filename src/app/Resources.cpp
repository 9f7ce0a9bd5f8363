/*
 * Registers the two compiled-in resource sets, once per process however often it is called.
 */
#include "app/Resources.h"

#include <QtCore/QDir>

static void InitMapResource() { Q_INIT_RESOURCE(map); }
static void InitLookResource() { Q_INIT_RESOURCE(look); }

void InitResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InitMapResource();
    InitLookResource();
}
