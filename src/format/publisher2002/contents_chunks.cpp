#include "contents_chunks.h"

#include "format/container/byte_view.h"

namespace glintmark::format {

namespace {

constexpr int maxBlocksPerList = 1'000'000;
constexpr qsizetype trailerOffsetAt = 0x1A;
constexpr qsizetype minimumContentsSize = 0x1E;

// The data's size for each block type; -1 for containers, which give theirs.
qsizetype fixedLength(quint8 type)
{
    switch (type) {
    case 0x78:
    case 0x05:
    case 0x08:
    case 0x0a: return 0;
    case 0x10:
    case 0x12:
    case 0x18:
    case 0x1a:
    case 0x07: return 2;
    case 0x20:
    case 0x22:
    case 0x58:
    case 0x68:
    case 0x70:
    case 0xb8: return 4;
    case 0x28: return 8;
    case 0x38: return 16;
    case 0x48: return 24;
    case 0xc0:
    case 0x80:
    case 0x82:
    case 0x88:
    case 0x8a:
    case 0x90:
    case 0x98:
    case 0xa0: return -1;
    // An unlisted type counts as having no data, so the walk goes on right after its two header
    // bytes.
    default: return 0;
    }
}

} // namespace

bool Block::isContainer() const
{
    return fixedLength(type) < 0;
}

std::optional<Block> blockAt(const QByteArray& c, qsizetype at, qsizetype end)
{
    const ByteView view{c};
    if (at < 0 || at + 2 > end || end > c.size())
        return std::nullopt;
    Block b;
    b.id = view.u8(at);
    b.type = view.u8(at + 1);
    b.data = at + 2;
    const qsizetype fixed = fixedLength(b.type);
    if (fixed < 0) {
        if (b.data + 4 > end)
            return std::nullopt;
        b.length = view.u32(b.data);
        // The length counts its own four bytes. A container at 100 with length 12 has its data at
        // 102, its items from 106 to 114, and the next block at 114.
        if (b.length < 4 || b.data + b.length > end)
            return std::nullopt;
    } else {
        b.length = fixed;
        if (b.data + fixed > end)
            return std::nullopt;
        if (fixed == 2)
            b.value = view.u16(b.data);
        else if (fixed == 4)
            b.value = view.u32(b.data);
    }
    return b;
}

bool forEachBlock(const QByteArray& c, qsizetype begin, qsizetype end, const std::function<void(const Block&)>& visit)
{
    qsizetype at = begin;
    // Every block takes at least two bytes, so the walk moves forward each time; a list stopped by
    // the cap ends short and returns false.
    for (int guard = 0; at < end && guard < maxBlocksPerList; ++guard) {
        const auto b = blockAt(c, at, end);
        if (!b)
            return false;
        // Blocks before a bad one have already been visited when false is returned, so a caller
        // that needs a whole list must check the result.
        visit(*b);
        at = b->data + b->length;
    }
    return at == end;
}

bool forEachItem(const QByteArray& c, const Block& container, const std::function<void(const Block&)>& visit)
{
    return container.isContainer() && forEachBlock(c, container.data + 4, container.data + container.length, visit);
}

bool forEachChunkBlock(const QByteArray& c, const Chunk& chunk, const std::function<void(const Block&)>& visit)
{
    const ByteView view{c};
    if (!view.fits(chunk.offset, 4))
        return false;
    const qsizetype end = chunk.offset + view.u32(chunk.offset);
    if (end > c.size() || end < chunk.offset + 4)
        return false;
    return forEachBlock(c, chunk.offset + 4, end, visit);
}

bool isPublisher2002Contents(const QByteArray& c)
{
    // The length is given because the signature ends in a zero byte. The minimum size takes in the
    // four-byte trailer offset at 0x1A, which readChunkDirectory reads next.
    return c.size() >= minimumContentsSize && c.startsWith(QByteArray("\xE8\xAC\x2C\x00", 4));
}

std::optional<QList<Chunk>> readChunkDirectory(const QByteArray& c)
{
    if (!isPublisher2002Contents(c))
        return std::nullopt;
    const qsizetype trailer = ByteView{c}.u32(trailerOffsetAt);
    if (trailer + 4 > c.size())
        return std::nullopt;
    // The trailer's third block at most is the directory.
    qsizetype at = trailer + 4;
    for (int part = 0; part < 3; ++part) {
        const auto b = blockAt(c, at, c.size());
        if (!b)
            return std::nullopt;
        if (b->type == block_type::directory) {
            QList<Chunk> chunks;
            const bool fits = forEachItem(c, *b, [&](const Block& entry) {
                Chunk chunk;
                if (entry.type == block_type::directoryEntry)
                    forEachItem(c, entry, [&](const Block& field) {
                        if (field.id == 0x02)
                            chunk.type = field.value;
                        if (field.id == 0x04)
                            chunk.offset = field.value;
                    });
                // An item of another type is appended too, as a default chunk, so that index and
                // sequence number stay equal.
                chunks.append(chunk);
            });
            if (!fits)
                return std::nullopt;
            return chunks;
        }
        at = b->data + b->length;
    }
    // No directory among the three blocks gives an empty list, not a failure.
    return QList<Chunk>();
}

} // namespace glintmark::format
