#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <array>

class QXmlStreamAttributes;

// The 32 most recent network addresses that led to a successful
// identification, most recent first, without duplicates, kept in a small
// XML file in the working directory.
class TConnectionHistory
{
public:
    static constexpr int kEntries = 32;
    using TEntry = QPair<QString, QString>;   // host, port as typed

    // The longest texts an entry takes from the file: a host name and a
    // port number. Longer ones are no address and are skipped, and so is a
    // port outside 1 to 65535.
    static constexpr int kMaxHostLength = 253;
    static constexpr int kMaxPortLength = 5;
    // Many times what 32 entries of the longest texts take; the rest of a
    // larger file is not read.
    static constexpr qint64 kMaxFileBytes = 256 * 1024;

    TConnectionHistory();

    const TEntry& Entry(int index) const { return entries[size_t(index)]; }
    void SetEntry(int index, const TEntry& entry) { entries[size_t(index)] = entry; }
    // An entry with an empty host or port counts as empty.
    bool IsUsed(int index) const;
    bool AnyUsed() const;

    // Moves (host, port) to the front, dropping an equal entry or the oldest.
    void Add(const QString& host, const QString& port);

    // Takes the attributes of every ConnectionsHistory element up to the end
    // of the document or its first error, including those of an element
    // that lie before an error in its own tag; what was taken before an
    // error stays. False when something was left: an error, bytes that are
    // not UTF-8, or a text too long for an entry.
    bool Read(const QByteArray& bytes);
    // The whole file: three lines, no declaration, no line break at the end.
    QByteArray Document() const;

    // Reads the file if it is a regular file that can be read (a read-only
    // file too), at most kMaxFileBytes of it; creates an empty one when there
    // is none. Anything else in its place (a folder, a pipe) is left alone.
    void Load(const QString& path);
    // Replaces the file whole where its folder allows, otherwise writes it
    // in place. A file that exists but may not be written, or that is not
    // a regular file, is left alone. A file Load could not take in whole is
    // first copied beside it under another name, and left alone when that
    // fails: a save never loses what was in it.
    bool Save(const QString& path);

private:
    bool Take(const QXmlStreamAttributes& attributes);
    void TakeCutShort(const QString& text, qsizetype tagStart, qsizetype errorAt);

    std::array<TEntry, kEntries> entries;
    // The file holds more than the entries show.
    bool unread = false;
};
