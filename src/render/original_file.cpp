#include "original_file.h"

#include "format/container/byte_view.h"
#include "wmf_player.h"

#include <QtEndian>
#include <cmath>

namespace glintmark::render {

using namespace glintmark::format;

namespace {

constexpr quint32 placeableKey = 0x9AC6CDD7;
constexpr int pictFileHeader = 512; // a PICT file starts with 512 bytes for its application

void append16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void append32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// A .bmp file: the 14-byte file header in front of the bitmap, which says
// where the pixels start (after the info header, its colour masks and its
// colour table).
std::optional<QByteArray> bmpFile(const QByteArray& dib)
{
    const ByteView view{dib};
    const quint32 headerSize = view.u32(0);
    qint64 tableBytes = 0;
    if (headerSize == 12) { // a core header: three bytes a colour
        const quint16 bits = view.u16(10);
        tableBytes = bits <= 8 ? (qint64(1) << bits) * 3 : 0;
    } else if (headerSize >= 40) {
        const quint16 bits = view.u16(14);
        const quint32 compression = view.u32(16);
        const quint32 used = view.u32(32);
        tableBytes = qint64(used ? used : (bits <= 8 ? (1u << bits) : 0)) * 4;
        if (headerSize == 40 && (compression == 3 || compression == 6)) // bit-field masks follow the header
            tableBytes += compression == 3 ? 12 : 16;
    } else {
        return std::nullopt;
    }
    const qint64 pixelsAt = 14 + qint64(headerSize) + tableBytes;
    if (pixelsAt > 14 + qint64(dib.size()))
        return std::nullopt;
    QByteArray file;
    file.reserve(dib.size() + 14);
    file.append("BM", 2);
    append32(file, quint32(14 + dib.size()));
    append32(file, 0);
    append32(file, quint32(pixelsAt));
    file.append(dib);
    return file;
}

// A Windows metafile with a placeable header: its bounds in the metafile's
// own units and how many of them make an inch, so that it opens at its
// placed size elsewhere.
QByteArray placeableMetafile(const PictureData& picture)
{
    if (ByteView{picture.bytes}.u32(0) == placeableKey)
        return picture.bytes;
    const WmfInfo info = inspectWmf(picture.bytes);
    QRectF window = info.window.normalized();
    if (window.isEmpty())
        window = QRectF(0, 0, 1440, 1440);
    const double placedWidth = picture.frameInches.width();
    double unitsPerInch = placedWidth > 0 ? window.width() / placedWidth : 1440;
    unitsPerInch = std::clamp(unitsPerInch, 1.0, 65535.0);
    auto clamp16 = [](double v) { return quint16(qint16(std::clamp(std::lround(v), -32768L, 32767L))); };
    QByteArray header;
    append32(header, placeableKey);
    append16(header, 0); // handle
    append16(header, clamp16(window.left()));
    append16(header, clamp16(window.top()));
    append16(header, clamp16(window.right()));
    append16(header, clamp16(window.bottom()));
    append16(header, quint16(std::lround(unitsPerInch)));
    append32(header, 0); // reserved
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= qFromLittleEndian<quint16>(header.constData() + 2 * i);
    append16(header, checksum);
    return header + picture.bytes;
}

} // namespace

std::optional<OriginalFile> originalFile(const PictureData& picture)
{
    if (picture.bytes.isEmpty() || picture.role == PictureRole::EmbeddedObject)
        return std::nullopt;
    switch (picture.kind) {
    case PictureKind::Jpeg: return OriginalFile{QStringLiteral("jpg"), picture.bytes};
    case PictureKind::Png: return OriginalFile{QStringLiteral("png"), picture.bytes};
    case PictureKind::Gif: return OriginalFile{QStringLiteral("gif"), picture.bytes};
    case PictureKind::Tiff: return OriginalFile{QStringLiteral("tif"), picture.bytes};
    case PictureKind::Bmp: return OriginalFile{QStringLiteral("bmp"), picture.bytes};
    case PictureKind::Dib:
        if (auto file = bmpFile(picture.bytes))
            return OriginalFile{QStringLiteral("bmp"), *file};
        return std::nullopt;
    case PictureKind::Wmf: return OriginalFile{QStringLiteral("wmf"), placeableMetafile(picture)};
    case PictureKind::Emf: return OriginalFile{QStringLiteral("emf"), picture.bytes};
    case PictureKind::Pict:
        return OriginalFile{QStringLiteral("pct"), QByteArray(pictFileHeader, '\0') + picture.bytes};
    case PictureKind::BorderArt:
    case PictureKind::Unknown: break;
    }
    return std::nullopt;
}

} // namespace glintmark::render
