#include "connection/TConnectionHistory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QSet>
#include <QtCore/QStringDecoder>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

namespace {

// Element and attribute names are texts of the network page like any other.
QString Tr(const char* text)
{
    return QCoreApplication::translate("TMbtcpipconWidget", text);
}

QString HostName(int i) { return Tr("host%1").arg(i); }
QString PortName(int i) { return Tr("port%1").arg(i); }

// Decimal digits naming a port from 1 to 65535 ("0502" names 502 and is
// kept as typed), or nothing: the port of an empty entry.
bool IsPortText(QStringView text)
{
    if (text.isEmpty())
        return true;
    if (text.size() > TConnectionHistory::kMaxPortLength)
        return false;
    int port = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        port = port * 10 + (c.unicode() - '0');
    }
    return port >= 1 && port <= 65535;
}

// The text of `bytes` up to the first byte that is not UTF-8, where the
// reader has to stop as at any other error; `whole` tells whether that is
// all of it.
QString DecodedPrefix(const QByteArray& bytes, bool& whole)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInvalidToNull);
    QString text = decoder.decode(bytes);
    whole = !decoder.hasError();
    const qsizetype bad = text.indexOf(QChar(0));
    if (bad >= 0) {
        text.truncate(bad);
        whole = false;
    } else if (!whole && text.endsWith(QChar(QChar::ReplacementCharacter))) {
        // A sequence cut short by the end is replaced, not turned to zero.
        text.chop(1);
    }
    return text;
}

// Copies the file beside itself under the first free name of
// "<name>.unreadable", "<name>.unreadable.2", ...; an earlier copy is never
// overwritten.
bool KeepAside(const QString& path)
{
    for (int n = 1; n <= 100; ++n) {
        QString aside = path + QStringLiteral(".unreadable");
        if (n > 1)
            aside += QStringLiteral(".%1").arg(n);
        const QFileInfo info(aside);
        if (info.exists() || info.isSymLink())
            continue;
        return QFile::copy(path, aside);
    }
    return false;
}

} // namespace

TConnectionHistory::TConnectionHistory() = default;

bool TConnectionHistory::IsUsed(int index) const
{
    const TEntry& e = Entry(index);
    return !e.first.isEmpty() && !e.second.isEmpty();
}

bool TConnectionHistory::AnyUsed() const
{
    for (int i = 0; i < kEntries; ++i) {
        if (IsUsed(i))
            return true;
    }
    return false;
}

void TConnectionHistory::Add(const QString& host, const QString& port)
{
    for (int i = 0; i < kEntries; ++i) {
        if (entries[size_t(i)].first == host && entries[size_t(i)].second == port) {
            for (int j = i; j < kEntries - 1; ++j)
                entries[size_t(j)] = entries[size_t(j + 1)];
            entries[kEntries - 1] = TEntry();
            break;
        }
    }
    for (int j = kEntries - 1; j > 0; --j)
        entries[size_t(j)] = entries[size_t(j - 1)];
    entries[0] = TEntry(host, port);
}

bool TConnectionHistory::Read(const QByteArray& bytes)
{
    bool whole = true;
    const QString text = DecodedPrefix(bytes, whole);
    QXmlStreamReader reader(text);
    const QString element = Tr("ConnectionsHistory");
    qsizetype soundUpTo = 0;   // where the last token read without error ends
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        soundUpTo = qsizetype(reader.characterOffset());
        if (reader.isStartElement() && reader.name() == element)
            whole = Take(reader.attributes()) && whole;
    }
    if (!reader.hasError())
        return whole;
    TakeCutShort(text, soundUpTo, qsizetype(reader.characterOffset()));
    return false;
}

// The reader hands over an element's attributes only once its whole tag is
// sound. When the error lies in the tag of a ConnectionsHistory element,
// the attributes before it are taken one by one, each checked by the reader
// on its own, up to the first that is not sound.
void TConnectionHistory::TakeCutShort(const QString& text, qsizetype tagStart, qsizetype errorAt)
{
    const QString open = QLatin1Char('<') + Tr("ConnectionsHistory");
    // The reader may have taken the '<' of the tag along with the token
    // before it.
    if (tagStart > 0 && text.at(tagStart - 1) == QLatin1Char('<'))
        --tagStart;
    while (tagStart < text.size() && text.at(tagStart).isSpace())
        ++tagStart;
    if (!QStringView(text).mid(tagStart).startsWith(open))
        return;
    static const QRegularExpression attribute(
        QStringLiteral("\\s+([^\\s=/>\"'<]+)\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
    QSet<QString> seen;
    qsizetype at = tagStart + open.size();
    for (;;) {
        const QRegularExpressionMatch match =
            attribute.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch() || match.capturedEnd() > errorAt || seen.contains(match.captured(1)))
            return;
        seen.insert(match.captured(1));
        QXmlStreamReader one(QStringLiteral("<a ") + match.captured(1) + QLatin1Char('=') + match.captured(2)
                             + QStringLiteral("/>"));
        if (!one.readNextStartElement())
            return;
        Take(one.attributes());
        at = match.capturedEnd();
    }
}

bool TConnectionHistory::Take(const QXmlStreamAttributes& attributes)
{
    bool all = true;
    for (int i = 0; i < kEntries; ++i) {
        TEntry& entry = entries[size_t(i)];
        if (attributes.hasAttribute(HostName(i))) {
            const QStringView host = attributes.value(HostName(i));
            if (host.size() <= kMaxHostLength)
                entry.first = host.toString();
            else
                all = false;
        }
        if (attributes.hasAttribute(PortName(i))) {
            const QStringView port = attributes.value(PortName(i));
            if (IsPortText(port))
                entry.second = port.toString();
            else
                all = false;
        }
    }
    return all;
}

QByteArray TConnectionHistory::Document() const
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.writeStartElement(Tr("Settings"));
    writer.writeEmptyElement(Tr("ConnectionsHistory"));
    for (int i = 0; i < kEntries; ++i) {
        writer.writeAttribute(HostName(i), entries[size_t(i)].first);
        writer.writeAttribute(PortName(i), entries[size_t(i)].second);
    }
    writer.writeEndElement();
    // The writer's own formatting puts a line break before the first element
    // when no declaration precedes it, and may end with one: the document is
    // exactly its three lines.
    while (out.startsWith('\n'))
        out.remove(0, 1);
    while (out.endsWith('\n'))
        out.chop(1);
    return out;
}

void TConnectionHistory::Load(const QString& path)
{
    unread = false;
    const QFileInfo info(path);
    if (!info.exists()) {
        // Leaves an empty file behind, as a first start always has.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            file.close();
        return;
    }
    // Opening a pipe waits for a writer, and a device may never end.
    if (!info.isFile())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        unread = true;
        return;
    }
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    const bool whole = Read(bytes.left(kMaxFileBytes)) && bytes.size() <= kMaxFileBytes;
    // An empty file holds nothing to lose.
    unread = !whole && !bytes.trimmed().isEmpty();
}

bool TConnectionHistory::Save(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        return false;
    if (unread) {
        if (!KeepAside(path))
            return false;
        unread = false;
    }
    QSaveFile file(path);
    // An installation folder may let the file be written but nothing be
    // made beside it; the file is then written in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write(Document());
    return file.commit();
}
