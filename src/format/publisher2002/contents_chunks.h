#pragma once
// The Contents stream of a Publisher 2002-2010 document: blocks (an id byte,
// a type byte that gives the data's size, then the data), grouped into
// chunks that the trailer's chunk directory lists by sequence number.

#include <QByteArray>
#include <QList>
#include <functional>
#include <optional>

namespace glintmark::format {

namespace chunk_type {
constexpr quint32 page = 0x43;
constexpr quint32 document = 0x44;
constexpr quint32 borderArtStore = 0x46;
// Chunks that describe shapes: text boxes, other shapes, pictures.
constexpr quint32 textShape = 0x01;
constexpr quint32 shape = 0x20;
constexpr quint32 pictureShape = 0x10;
} // namespace chunk_type

namespace block_type {
constexpr quint8 container = 0xC0;
constexpr quint8 directory = 0x90;
constexpr quint8 directoryEntry = 0x88;
constexpr quint8 shapeReference = 0x70;
} // namespace block_type

struct Block {
    quint8 id = 0;
    quint8 type = 0;
    qsizetype data = 0;   // offset of the data
    qsizetype length = 0; // for containers: from data to the end, the length field included
    quint32 value = 0;    // a 2- or 4-byte block's value

    bool isContainer() const;
    bool holdsValue() const { return length == 2 || length == 4; }
};

struct Chunk {
    quint32 type = 0;
    qsizetype offset = -1;
};

// The block at `at`, when it fits before end.
std::optional<Block> blockAt(const QByteArray& contents, qsizetype at, qsizetype end);
// Calls visit for each block from begin to end; false when they do not fit.
bool forEachBlock(const QByteArray& contents, qsizetype begin, qsizetype end,
                  const std::function<void(const Block&)>& visit);
// The blocks inside a container block.
bool forEachItem(const QByteArray& contents, const Block& container, const std::function<void(const Block&)>& visit);
// A chunk's blocks; false when the chunk does not fit in the stream.
bool forEachChunkBlock(const QByteArray& contents, const Chunk& chunk, const std::function<void(const Block&)>& visit);

// Whether the stream starts as a 2002-2010 Contents stream does.
bool isPublisher2002Contents(const QByteArray& contents);
// The chunk directory: index = sequence number. Empty when it is not whole.
std::optional<QList<Chunk>> readChunkDirectory(const QByteArray& contents);

} // namespace glintmark::format
