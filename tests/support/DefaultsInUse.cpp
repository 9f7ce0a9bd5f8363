/*
 * Swaps the program's defaults for ones read from a temporary file, and loads the regular ones
 * again on destruction.
 */
#include "support/DefaultsInUse.h"

#include <QtCore/QFile>

#include "settings/TDefaultsFile.h"
#include "settings/TSystemDefaults.h"

TDefaultsInUse::TDefaultsInUse(const QByteArray& content)
{
    // On failure valid stays false and the defaults in use remain unchanged.
    if (!dir.isValid())
        return;
    const QString path = dir.filePath(QLatin1String(TDefaultsFile::FileName));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return;
    file.close();
    TSystemDefaults::PutInUse(TSystemDefaults::Load(path));
    valid = true;
}

TDefaultsInUse::~TDefaultsInUse()
{
    TSystemDefaults::PutInUse(TSystemDefaults::Load(TDefaultsFile::Path()));
}
