#pragma once
// The Contents stream of a Publisher 2.0 to 98 document: chunks listed in the
// trailer (id, parent, offset), each with a type, a header and data; lists of
// chunk ids in a chunk's data tie the document, its pages and groups together.

#include "format/container/byte_view.h"

#include <QHash>
#include <QList>
#include <optional>

namespace glintmark::format::publisher98 {

enum ChunkKind : quint16 {
    KindTextInContents = 0x00,
    KindTableInContents = 0x01,
    KindPictureFrame = 0x02,
    KindEmbeddedObject = 0x03,
    KindRectangle = 0x05,
    KindTextInQuill = 0x08,
    KindTableInQuill = 0x0a,
    KindGroup = 0x0e,
    KindGroupToo = 0x0f,
    KindPage = 0x14,
    KindDocument = 0x15,
    KindBorderArtStore = 0x1f,
    KindPictureData = 0x21,
    KindObjectData = 0x22,
    KindPaper = 0x27,
    KindPictureName = 0x54, // under a picture frame: the file its picture was inserted from
};

struct Chunk {
    quint16 id = 0;
    quint16 parent = 0;
    quint16 type = 0;
    qsizetype offset = 0;
    qsizetype end = 0;  // where the next chunk starts
    qsizetype data = 0; // where the chunk's data (a list, a picture) starts
    bool hasData() const { return data > offset && data < end; }
};

// A list in a chunk's data: a count, then items of a fixed size, or (for
// positions) count + 1 offsets from the list's start.
struct List {
    qsizetype items = 0;
    quint32 count = 0;
    quint32 itemSize = 0;
    QList<qsizetype> positions;
};

class Contents : public ByteView {
public:
    explicit Contents(const QByteArray& bytes) : ByteView{bytes} { }

    // The chunk directory in the trailer.
    bool readDirectory()
    {
        if (all.size() < 0x1E || !all.startsWith(QByteArray("\xE8\xAC\x22\x00", 4)))
            return false;
        const qsizetype trailer = u32(0x16);
        if (!fits(trailer, 2, all.size()))
            return false;
        const quint16 count = u16(trailer);
        if (!fits(trailer + 2, qsizetype(count) * 10, all.size()))
            return false;
        QList<qsizetype> starts{trailer, all.size()};
        for (int i = 0; i < count; ++i) {
            const qsizetype entry = trailer + 2 + i * 10;
            Chunk chunk;
            chunk.id = u16(entry + 2);
            chunk.parent = u16(entry + 4);
            chunk.offset = u32(entry + 6);
            if (!fits(chunk.offset, 4, all.size()))
                return false;
            chunk.type = u16(chunk.offset);
            starts.append(chunk.offset);
            chunks_.append(chunk);
        }
        std::sort(starts.begin(), starts.end());
        for (qsizetype i = 0; i < chunks_.size(); ++i) {
            Chunk& chunk = chunks_[i];
            chunk.end = *std::upper_bound(starts.begin(), starts.end(), chunk.offset);
            chunk.data = chunk.offset + u8(chunk.offset + 3);
            byId_.insert(chunk.id, i);
            childrenOf_[chunk.parent].append(i);
        }
        return true;
    }

    const Chunk* chunk(quint16 id) const
    {
        const auto it = byId_.constFind(id);
        return it == byId_.constEnd() ? nullptr : &chunks_.at(*it);
    }
    const Chunk* firstOfType(quint16 type) const
    {
        const auto it = std::find_if(chunks_.begin(), chunks_.end(), [&](const Chunk& k) { return k.type == type; });
        return it == chunks_.end() ? nullptr : &*it;
    }
    QList<const Chunk*> children(quint16 id, quint16 type) const
    {
        QList<const Chunk*> found;
        for (qsizetype i : childrenOf_.value(id))
            if (chunks_.at(i).type == type)
                found.append(&chunks_.at(i));
        return found;
    }
    bool hasChildren(quint16 id) const { return childrenOf_.contains(id); }
    qsizetype countOfType(quint16 type) const
    {
        return std::count_if(chunks_.begin(), chunks_.end(), [&](const Chunk& k) { return k.type == type; });
    }

    std::optional<List> list(qsizetype start, qsizetype end, bool positions) const
    {
        if (!fits(start, 10, end))
            return std::nullopt;
        List list;
        int pointer = 2;
        list.items = start + 10;
        list.count = u16(start);
        quint32 room = u16(start + 2);
        qsizetype at = start + 4;
        if (room < list.count) { // the long form
            if (!fits(start, 18, end))
                return std::nullopt;
            list.count = u32(start);
            room = u32(start + 4);
            if (room < list.count)
                return std::nullopt;
            pointer = 4;
            list.items = start + 18;
            at = start + 8;
        }
        const qsizetype space = end - list.items;
        if (!positions) {
            list.itemSize = pointer == 4 ? u32(at) : u16(at);
            if (list.itemSize != 0 && space / list.itemSize < list.count)
                return std::nullopt;
            return list;
        }
        if (space / pointer < qsizetype(list.count) + 1)
            return std::nullopt;
        for (quint32 i = 0; i <= list.count; ++i) {
            const qsizetype item = list.items + qsizetype(i) * pointer;
            list.positions.append(list.items + (pointer == 4 ? qsizetype(u32(item)) : qsizetype(u16(item))));
        }
        return list;
    }

    // A page's, group's or the document's list of chunk ids.
    std::optional<QList<quint16>> ids(const Chunk& chunk) const
    {
        if (!chunk.hasData())
            return std::nullopt;
        const auto l = list(chunk.data, chunk.end, false);
        if (!l || l->itemSize != 2)
            return std::nullopt;
        QList<quint16> found;
        for (quint32 i = 0; i < l->count; ++i)
            found.append(u16(l->items + qsizetype(i) * 2));
        return found;
    }

private:
    QList<Chunk> chunks_;
    QHash<quint16, qsizetype> byId_;
    QHash<quint16, QList<qsizetype>> childrenOf_;
};

} // namespace glintmark::format::publisher98
