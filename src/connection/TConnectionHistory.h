#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <array>

class QIODevice;

// The 32 most recent network addresses that led to a successful
// identification, most recent first, without duplicates, kept in a small
// XML file in the working directory.
class TConnectionHistory
{
public:
    static constexpr int kEntries = 32;
    using TEntry = QPair<QString, QString>;   // host, port as typed

    TConnectionHistory();

    const TEntry& Entry(int index) const { return entries[size_t(index)]; }
    void SetEntry(int index, const TEntry& entry) { entries[size_t(index)] = entry; }
    // An entry with an empty host or port counts as empty.
    bool IsUsed(int index) const;
    bool AnyUsed() const;

    // Moves (host, port) to the front, dropping an equal entry or the oldest.
    void Add(const QString& host, const QString& port);

    // Reads the attributes of every ConnectionsHistory element up to the end
    // of the document or its first error; what was read before an error stays.
    void Read(QIODevice* device);
    // The whole file: three lines, no declaration, no line break at the end.
    QByteArray Document() const;

    // Reads the file if it can be read (a read-only file too); creates an
    // empty one when there is none.
    void Load(const QString& path);
    // Replaces the file whole, so a failure midway leaves the previous one.
    // A file that exists but may not be written is left alone.
    bool Save(const QString& path) const;

private:
    std::array<TEntry, kEntries> entries;
};
