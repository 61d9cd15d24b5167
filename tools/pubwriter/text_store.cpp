#include "text_store.h"

#include "contents_bytes.h"

namespace glintmark::pubwriter {

QByteArray quillStore(const QStringList& texts, const QList<QList<TextObject>>& objects)
{
    struct Chunk {
        const char* name;
        QByteArray bytes;
        quint16 number = 0;
    };
    QByteArray text;
    QList<quint32> lengths, ends;
    for (const QString& t : texts) {
        const QString withMark = t + QLatin1Char('\r');
        for (const QChar c : withMark) {
            const quint16 le = qToLittleEndian(c.unicode());
            text.append(reinterpret_cast<const char*>(&le), 2);
        }
        lengths.append(quint32(withMark.size()));
        ends.append(quint32(text.size()));
    }
    const int count = int(texts.size());
    // Each text's objects: a count, an element size, a marker, the objects'
    // places and the text's end, then their ids.
    QList<Chunk> objectLists;
    for (qsizetype i = 0; i < objects.size() && i < texts.size(); ++i) {
        if (objects.at(i).isEmpty())
            continue;
        Bytes list;
        list.u32(quint32(objects.at(i).size())).u32(4).u32(0xFF00);
        for (const TextObject& o : objects.at(i))
            list.u32(o.position);
        list.u32(lengths.at(i));
        for (const TextObject& o : objects.at(i))
            list.u32(o.objectId);
        objectLists.append({"EOBJ", list.data, quint16(i)});
    }
    constexpr int headerSize = 0x18 + 8;
    const int directorySize = int(24 * (8 + objectLists.size()));
    const quint32 textOffset = quint32(headerSize + directorySize);

    Bytes strs;
    strs.u32(quint32(count)).u32(4);
    for (quint32 l : lengths)
        strs.u32(l);
    Bytes syid;
    syid.u32(0).u32(quint32(count));
    for (int i = 0; i < count; ++i)
        syid.u32(quint32(i + 1));
    // A run table: entry count, six bytes, the runs' end offsets, then where
    // each run's (empty) style sits in the chunk.
    auto runs = [&]() {
        Bytes r;
        r.u16(quint16(count)).raw(QByteArray(6, '\0'));
        for (quint32 e : ends)
            r.u32(textOffset + e);
        const quint16 styleAt = quint16(8 + count * 4 + count * 2);
        for (int i = 0; i < count; ++i)
            r.u16(styleAt);
        r.u32(4); // an empty style: just its length
        return r.data;
    };
    Bytes sheet;
    sheet.u32(0).u32(0).raw(QByteArray(12, '\0'));
    Bytes fonts;
    fonts.u32(0).u32(0).raw(QByteArray(12, '\0'));

    const QList<Chunk> chunks
        = QList<Chunk>{{"TEXT", text},   {"STRS", strs.data},  {"SYID", syid.data},  {"FDPC", runs()},
                       {"FDPP", runs()}, {"STSH", sheet.data}, {"STSH", sheet.data}, {"FONT", fonts.data}}
        + objectLists;
    Bytes q;
    q.raw(QByteArray(0x18, '\0'));
    q.u16(0x18).u16(quint16(chunks.size())).u32(0xFFFFFFFF);
    quint32 offset = textOffset;
    for (const Chunk& c : chunks) {
        q.u16(0x18).raw(QByteArray(c.name, 4)).u16(c.number).u32(1).raw(QByteArray(c.name, 4));
        q.u32(offset).u32(quint32(c.bytes.size()));
        offset += quint32(c.bytes.size());
    }
    for (const Chunk& c : chunks)
        q.raw(c.bytes);
    return q.data;
}

} // namespace glintmark::pubwriter
