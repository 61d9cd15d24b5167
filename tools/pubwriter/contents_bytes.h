#pragma once
// Building a Publisher 2002+ Contents stream's bytes: little-endian values,
// lengths in EMU, and the stream's blocks (an id byte, a type byte, then
// data) and chunks (a length, then blocks).

#include <QByteArray>
#include <QtEndian>
#include <functional>

namespace glintmark::pubwriter {

// Little-endian bytes, appended.
struct Bytes {
    QByteArray data;
    Bytes& u8(quint8 v)
    {
        data.append(char(v));
        return *this;
    }
    Bytes& u16(quint16 v)
    {
        const quint16 le = qToLittleEndian(v);
        data.append(reinterpret_cast<const char*>(&le), 2);
        return *this;
    }
    Bytes& u32(quint32 v)
    {
        const quint32 le = qToLittleEndian(v);
        data.append(reinterpret_cast<const char*>(&le), 4);
        return *this;
    }
    Bytes& raw(const QByteArray& b)
    {
        data.append(b);
        return *this;
    }
    void patch32(qsizetype at, quint32 v) { qToLittleEndian(v, data.data() + at); }
};

// Inches as EMU, a signed 32-bit value (anchors left of the page's middle are negative).
quint32 emu(double inches);

namespace block {
constexpr quint8 integer = 0x68;     // four bytes
constexpr quint8 shapeSeqNum = 0x70; // four bytes
constexpr quint8 container = 0x88;   // a length, then blocks
constexpr quint8 directory = 0x90;   // the trailer's chunk directory
constexpr quint8 empty = 0x78;       // no data
constexpr quint8 name = 0xC0;        // a length, then text
} // namespace block

namespace chunk {
constexpr quint32 unused = 0x00; // a sequence number kept free
constexpr quint32 shape = 0x01;
constexpr quint32 table = 0x10;
constexpr quint32 group = 0x30;
constexpr quint32 page = 0x43;
constexpr quint32 document = 0x44;
constexpr quint32 borderArt = 0x46;
constexpr quint32 palette = 0x5C;
} // namespace chunk

void integerBlock(Bytes& out, quint8 id, quint32 value);
// Writes a container block whose body fill() appends.
void containerBlock(Bytes& out, quint8 id, quint8 type, const std::function<void(Bytes&)>& fill);
// A chunk: its length (itself included), then blocks.
QByteArray chunkOf(const std::function<void(Bytes&)>& fill);

} // namespace glintmark::pubwriter
