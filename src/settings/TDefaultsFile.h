#pragma once

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class QSettings;

// The program's defaults file as every reader of it sees it: a text value is
// checked the same way whichever setting it is for, before that setting's
// own rules look at it. Values are never logged (a password is among them).
class TDefaultsFile
{
public:
    static const char* const FileName; // "defaults.ini"

    // Where the program keeps its file: beside the executable. Empty before
    // the application object exists, when the folder is not known yet.
    static QString Path();

    // A missing file holds no values; one that cannot be read is said so.
    explicit TDefaultsFile(const QString& iniPath);
    ~TDefaultsFile();

    // The text of `key` in `group`. Nothing when the key is absent; nothing,
    // with a warning naming the key, when its value is empty, is not UTF-8
    // or is not a single text.
    std::optional<QString> Text(const char* group, const char* key) const;

    // Warns that the value of `key` is ignored for `reason` ("is ...",
    // "does not ...") and the shipped value stays.
    static void Ignore(const char* key, const QByteArray& reason);

private:
    std::unique_ptr<QSettings> ini;
    // The keys ("group/key") whose line in the file is not UTF-8.
    QSet<QString> notDecoding;
};
