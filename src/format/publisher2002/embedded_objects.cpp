#include "embedded_objects.h"

#include "format/container/byte_view.h"

#include <QSet>

namespace glintmark::format {

namespace {

// The store's table of contents: lists of 24-byte entries (a four-letter
// name, a number, the chunk's offset and length), each list naming the next.
constexpr qsizetype firstListAt = 0x18;
constexpr qsizetype listHeaderSize = 8;
constexpr qsizetype entrySize = 24;
constexpr int maxLists = 10'000;
constexpr qsizetype maxChunks = 100'000; // lists that overlap could name the same entries over and over
constexpr quint32 maxObjectsPerStory = 1'000'000;

struct QuillChunk {
    QByteArray name;
    quint16 number = 0;
    quint32 offset = 0, length = 0;
};

QList<QuillChunk> readChunkList(const ByteView& view)
{
    QList<QuillChunk> chunks;
    QSet<quint32> seen;
    quint32 list = firstListAt;
    for (int lists = 0; list != 0xFFFFFFFF && lists < maxLists && !seen.contains(list); ++lists) {
        seen.insert(list);
        if (!view.fits(list, listHeaderSize))
            break;
        const quint16 count = view.u16(list + 2);
        const quint32 next = view.u32(list + 4);
        for (qsizetype i = 0, at = list + listHeaderSize; i < count && view.fits(at, entrySize); ++i, at += entrySize) {
            if (chunks.size() >= maxChunks)
                return chunks;
            chunks.append({view.slice(at + 2, 4), view.u16(at + 6), view.u32(at + 16), view.u32(at + 20)});
        }
        list = next;
    }
    return chunks;
}

const QuillChunk* chunkNamed(const QList<QuillChunk>& chunks, const char* name)
{
    for (const QuillChunk& chunk : chunks)
        if (chunk.name == name)
            return &chunk;
    return nullptr;
}

// STRS: the stories' lengths, in text order. SYID: their text ids, in the same order.
QList<quint32> readStoryLengths(const ByteView& view, const QuillChunk& strs)
{
    QList<quint32> lengths;
    const quint32 count = view.u32(strs.offset);
    const qsizetype first = qsizetype(strs.offset) + 4 + view.u32(strs.offset + 4);
    const qsizetype end = qsizetype(strs.offset) + strs.length;
    for (quint32 i = 0; i < count && view.fits(first + 4 * qsizetype(i), 4, end); ++i)
        lengths.append(view.u32(first + 4 * qsizetype(i)));
    return lengths;
}

QList<quint32> readStoryIds(const ByteView& view, const QuillChunk& syid)
{
    QList<quint32> ids;
    const quint32 count = view.u32(syid.offset + 4);
    const qsizetype end = qsizetype(syid.offset) + syid.length;
    for (quint32 i = 0; i < count && view.fits(syid.offset + 8 + 4 * qsizetype(i), 4, end); ++i)
        ids.append(view.u32(syid.offset + 8 + 4 * qsizetype(i)));
    return ids;
}

// EOBJ, one per story that holds objects (its number is the story's place
// in text order): a count n, an element size, a marker, n + 1 character
// positions (the last the story's end), then the n objects' ids.
std::optional<QList<EmbeddedObject>> readObjectList(const ByteView& view, const QuillChunk& eobj)
{
    const qsizetype at = eobj.offset, end = qsizetype(eobj.offset) + eobj.length;
    const quint32 count = view.u32(at);
    if (count > maxObjectsPerStory || !view.fits(at, 12 + 8 * qsizetype(count) + 4, end))
        return std::nullopt;
    QList<EmbeddedObject> objects;
    const qsizetype positions = at + 12, ids = positions + 4 * (qsizetype(count) + 1);
    for (quint32 i = 0; i < count; ++i)
        objects.append({view.u32(positions + 4 * qsizetype(i)), view.u32(ids + 4 * qsizetype(i))});
    return objects;
}

} // namespace

QHash<quint32, StoryObjects> readEmbeddedObjects(const QByteArray& quill)
{
    const ByteView view{quill};
    const QList<QuillChunk> chunks = readChunkList(view);
    const QuillChunk* strs = chunkNamed(chunks, "STRS");
    const QuillChunk* syid = chunkNamed(chunks, "SYID");
    if (!strs || !syid)
        return {};
    const QList<quint32> lengths = readStoryLengths(view, *strs);
    const QList<quint32> ids = readStoryIds(view, *syid);
    QHash<quint32, StoryObjects> stories;
    qsizetype objectsInAll = 0;
    for (const QuillChunk& chunk : chunks) {
        if (chunk.name != "EOBJ" || chunk.number >= lengths.size() || chunk.number >= ids.size())
            continue;
        if (auto objects = readObjectList(view, chunk)) {
            objectsInAll += objects->size();
            if (objectsInAll > qsizetype(maxObjectsPerStory))
                break; // more than a document holds: the rest is not believed
            stories.insert(ids.at(chunk.number), StoryObjects{lengths.at(chunk.number), std::move(*objects)});
        }
    }
    return stories;
}

} // namespace glintmark::format
