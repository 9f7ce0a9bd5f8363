#include "connection/TConnectionHistory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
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

void TConnectionHistory::Read(QIODevice* device)
{
    QXmlStreamReader reader(device);
    const QString element = Tr("ConnectionsHistory");
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        if (!reader.isStartElement() || reader.name() != element)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        for (int i = 0; i < kEntries; ++i) {
            if (attributes.hasAttribute(HostName(i)))
                entries[size_t(i)].first = attributes.value(HostName(i)).toString();
            if (attributes.hasAttribute(PortName(i)))
                entries[size_t(i)].second = attributes.value(PortName(i)).toString();
        }
    }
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
    QFile file(path);
    if (!file.exists()) {
        // Leaves an empty file behind, as a first start always has.
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            file.close();
        return;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    Read(&file);
}

bool TConnectionHistory::Save(const QString& path) const
{
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write(Document());
    return file.commit();
}
