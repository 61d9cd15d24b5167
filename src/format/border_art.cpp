#include "border_art.h"

#include "format/container/byte_view.h"

#include <QDataStream>
#include <QHash>
#include <QIODevice>

namespace glintmark::format {

namespace {

constexpr char magic[] = "GMBA";
constexpr int maxTiles = 8;

} // namespace

QByteArray BorderArt::encode() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData(magic, 4);
    out << tileInches;
    out.writeRawData(reinterpret_cast<const char*>(tileAt.data()), int(tileAt.size()));
    out << quint8(tiles.size());
    for (const QByteArray& tile : tiles)
        out << tile;
    return bytes;
}

std::optional<BorderArt> BorderArt::decode(const QByteArray& bytes)
{
    if (!bytes.startsWith(magic))
        return std::nullopt;
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    in.skipRawData(4);
    BorderArt border;
    quint8 count = 0;
    in >> border.tileInches;
    // If the bytes run out here, the read of count below fails too, so one status check covers all
    // three fields.
    in.readRawData(reinterpret_cast<char*>(border.tileAt.data()), int(border.tileAt.size()));
    in >> count;
    if (in.status() != QDataStream::Ok || count == 0 || count > maxTiles)
        return std::nullopt;
    for (int i = 0; i < count; ++i) {
        QByteArray tile;
        in >> tile;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        border.tiles.append(tile);
    }
    // Each position must name a tile that was read, so tileAt can index tiles directly.
    for (quint8 index : border.tileAt)
        if (index >= count)
            return std::nullopt;
    return border;
}

std::optional<BorderArt> readBorderArtRecord(const QByteArray& bytes, qsizetype begin, qsizetype end,
                                             qsizetype headerSize)
{
    const ByteView view{bytes};
    if (!view.fits(begin, headerSize + 16, end))
        return std::nullopt;
    BorderArt art;
    // Positions sharing an offset share one tile; only accepted tiles are entered, so a rejected
    // offset is tested again.
    QHash<quint16, quint8> tileAtOffset;
    std::array<bool, 8> found{};
    for (size_t position = 0; position < 8; ++position) {
        const quint16 offset = view.u16(begin + headerSize + 2 * qsizetype(position));
        if (tileAtOffset.contains(offset)) {
            art.tileAt[position] = tileAtOffset.value(offset);
            found[position] = true;
            continue;
        }
        // A metafile header: its kind, its header size in words, its version, its size in words.
        const qsizetype at = begin + offset;
        if (!view.fits(at, 10, end))
            continue;
        const quint16 kind = view.u16(at), headerWords = view.u16(at + 2);
        // The size counts 16-bit words: 50 words make 100 bytes, and 18 bytes is the smallest
        // header of 9 words.
        const qsizetype length = qsizetype(view.u32(at + 6)) * 2;
        if (kind < 1 || kind > 2 || headerWords < 9 || headerWords > 10 || length < 18 || !view.fits(at, length, end))
            continue;
        art.tileAt[position] = quint8(art.tiles.size());
        tileAtOffset.insert(offset, quint8(art.tiles.size()));
        art.tiles.append(bytes.mid(at, length));
        found[position] = true;
    }
    // Past this point tile 0 exists, which the fallback below relies on.
    if (art.tiles.isEmpty())
        return std::nullopt;
    for (size_t position = 0; position < 8; ++position)
        if (!found[position]) // a tile that is not there: the first one stands in
            art.tileAt[position] = 0;
    return art;
}

double lineWidthInches(quint8 width)
{
    // For example, 0x84 is 4 quarter points, or 1/72 inch, while 0x04 is 4 points, or 4/72 inch.
    return ((width & 0x80) ? (width & 0x7f) / 4.0 : double(width)) / 72.0;
}

} // namespace glintmark::format
