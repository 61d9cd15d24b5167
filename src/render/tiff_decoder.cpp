#include "tiff_decoder.h"

#include "tiff_compression.h"

#include <QList>
#include <QtEndian>
#include <algorithm>
#include <optional>

namespace glintmark::reader {

namespace {

namespace tag {
constexpr quint16 imageWidth = 256;
constexpr quint16 imageLength = 257;
constexpr quint16 bitsPerSample = 258;
constexpr quint16 compression = 259;
constexpr quint16 photometric = 262;
constexpr quint16 fillOrder = 266;
constexpr quint16 stripOffsets = 273;
constexpr quint16 samplesPerPixel = 277;
constexpr quint16 rowsPerStrip = 278;
constexpr quint16 stripByteCounts = 279;
constexpr quint16 planarConfiguration = 284;
constexpr quint16 predictor = 317;
constexpr quint16 colorMap = 320;
constexpr quint16 tileWidth = 322;
constexpr quint16 tileLength = 323;
constexpr quint16 tileOffsets = 324;
constexpr quint16 tileByteCounts = 325;
constexpr quint16 inkSet = 332;
constexpr quint16 extraSamples = 338;
constexpr quint16 sampleFormat = 339;
} // namespace tag

namespace compression {
constexpr quint32 none = 1;
constexpr quint32 lzw = 5;
constexpr quint32 deflate = 8;
constexpr quint32 packBits = 32773;
constexpr quint32 oldDeflate = 32946;
} // namespace compression

namespace photometric {
constexpr quint32 whiteIsZero = 0;
constexpr quint32 blackIsZero = 1;
constexpr quint32 rgb = 2;
constexpr quint32 palette = 3;
constexpr quint32 separated = 5; // CMYK
} // namespace photometric

namespace extra_sample {
constexpr quint32 associatedAlpha = 1;
constexpr quint32 unassociatedAlpha = 2;
} // namespace extra_sample

// A bounded view of the file in its own byte order.
class TiffBytes {
public:
    explicit TiffBytes(const QByteArray& all) : all_(all) { }
    bool bigEndian = false;
    bool fits(qint64 at, qint64 length) const { return at >= 0 && length >= 0 && at <= all_.size() - length; }
    quint32 u8(qint64 at) const { return fits(at, 1) ? quint8(all_.at(at)) : 0; }
    quint32 u16(qint64 at) const
    {
        if (!fits(at, 2))
            return 0;
        return bigEndian ? qFromBigEndian<quint16>(all_.constData() + at)
                         : qFromLittleEndian<quint16>(all_.constData() + at);
    }
    quint32 u32(qint64 at) const
    {
        if (!fits(at, 4))
            return 0;
        return bigEndian ? qFromBigEndian<quint32>(all_.constData() + at)
                         : qFromLittleEndian<quint32>(all_.constData() + at);
    }
    QByteArray slice(qint64 at, qint64 length) const
    {
        return fits(at, length) ? QByteArray::fromRawData(all_.constData() + at, qsizetype(length)) : QByteArray();
    }

private:
    const QByteArray& all_;
};

// One directory entry: its type, count, and where its values lie.
struct Field {
    quint16 type = 0;
    quint32 count = 0;
    qint64 valuesAt = 0;
};

int typeSize(quint16 type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7: return 1; // BYTE, ASCII, SBYTE, UNDEFINED
    case 3:
    case 8: return 2; // SHORT, SSHORT
    case 4:
    case 9:
    case 11: return 4; // LONG, SLONG, FLOAT
    case 5:
    case 10:
    case 12: return 8; // RATIONAL, SRATIONAL, DOUBLE
    default: return 0;
    }
}

class Directory {
public:
    Directory(const TiffBytes& bytes, qint64 at) : bytes_(bytes)
    {
        const quint32 count = bytes.u16(at);
        if (!bytes.fits(at + 2, qint64(count) * 12))
            return;
        for (quint32 i = 0; i < count; ++i) {
            const qint64 entry = at + 2 + qint64(i) * 12;
            Field f{quint16(bytes.u16(entry + 2)), bytes.u32(entry + 4), entry + 8};
            const qint64 length = qint64(f.count) * typeSize(f.type);
            if (typeSize(f.type) == 0)
                continue;
            if (length > 4)
                f.valuesAt = bytes.u32(entry + 8);
            if (!bytes.fits(f.valuesAt, length))
                continue; // values outside the file: as if the tag were not there
            fields_.append({quint16(bytes.u16(entry)), f});
        }
        valid_ = true;
    }
    bool valid() const { return valid_; }
    bool has(quint16 which) const { return find(which) != nullptr; }
    // The tag's whole-number values (BYTE, SHORT, LONG), at most `limit` of them.
    QList<quint32> values(quint16 which, quint32 limit = 1u << 24) const
    {
        QList<quint32> out;
        const Field* f = find(which);
        if (!f)
            return out;
        const quint32 n = std::min(f->count, limit);
        out.reserve(n);
        for (quint32 i = 0; i < n; ++i) {
            switch (f->type) {
            case 1:
            case 7: out.append(bytes_.u8(f->valuesAt + i)); break;
            case 3: out.append(bytes_.u16(f->valuesAt + qint64(i) * 2)); break;
            case 4: out.append(bytes_.u32(f->valuesAt + qint64(i) * 4)); break;
            default: return {};
            }
        }
        return out;
    }
    quint32 value(quint16 which, quint32 fallback) const
    {
        const QList<quint32> v = values(which, 1);
        return v.isEmpty() ? fallback : v.first();
    }

private:
    const Field* find(quint16 which) const
    {
        for (const auto& [t, f] : fields_)
            if (t == which)
                return &f;
        return nullptr;
    }
    const TiffBytes& bytes_;
    QList<std::pair<quint16, Field>> fields_;
    bool valid_ = false;
};

TiffDecoding unsupported(const QString& why)
{
    return {TiffDecoding::Outcome::Unsupported, {}, why, {}};
}

TiffDecoding damaged(const QString& why)
{
    return {TiffDecoding::Outcome::Damaged, {}, why, {}};
}

// Undoes the horizontal predictor over one decoded strip or tile.
bool undoPredictor(QByteArray& chunk, qint64 rowBytes, qint64 rows, int samplesInRow, int stride, int bits,
                   bool bigEndian)
{
    auto* data = reinterpret_cast<uchar*>(chunk.data());
    for (qint64 r = 0; r < rows; ++r) {
        uchar* row = data + r * rowBytes;
        if (bits == 8) {
            for (int i = stride; i < samplesInRow; ++i)
                row[i] = uchar(row[i] + row[i - stride]);
        } else if (bits == 16) {
            for (int i = stride; i < samplesInRow; ++i) {
                uchar* at = row + qint64(i) * 2;
                const uchar* before = row + qint64(i - stride) * 2;
                const quint16 sum = bigEndian
                    ? quint16(qFromBigEndian<quint16>(at) + qFromBigEndian<quint16>(before))
                    : quint16(qFromLittleEndian<quint16>(at) + qFromLittleEndian<quint16>(before));
                if (bigEndian)
                    qToBigEndian(sum, at);
                else
                    qToLittleEndian(sum, at);
            }
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

TiffDecoding decodeTiff(const QByteArray& file, int maxSide, qint64 maxPixels)
{
    TiffBytes bytes(file);
    if (file.startsWith(QByteArrayLiteral("MM\0*")))
        bytes.bigEndian = true;
    else if (!file.startsWith(QByteArrayLiteral("II*\0")))
        return unsupported(QStringLiteral("not a classic TIFF file"));
    const Directory ifd(bytes, bytes.u32(4));
    if (!ifd.valid())
        return damaged(QStringLiteral("its directory lies outside the file"));

    const qint64 width = ifd.value(tag::imageWidth, 0);
    const qint64 height = ifd.value(tag::imageLength, 0);
    if (width <= 0 || height <= 0)
        return damaged(QStringLiteral("no picture size"));
    if (width > maxSide || height > maxSide || width * height > maxPixels)
        return {TiffDecoding::Outcome::TooLarge,
                {},
                {},
                QSize(int(std::min<qint64>(width, INT_MAX)), int(std::min<qint64>(height, INT_MAX)))};

    const int samples = int(ifd.value(tag::samplesPerPixel, 1));
    const QList<quint32> bitsList = ifd.values(tag::bitsPerSample, 16);
    const int bits = bitsList.isEmpty() ? 1 : int(bitsList.first());
    if (std::any_of(bitsList.begin(), bitsList.end(), [bits](quint32 b) { return int(b) != bits; }))
        return unsupported(QStringLiteral("samples of different sizes"));
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
        return unsupported(QStringLiteral("%1-bit samples").arg(bits));
    if (ifd.value(tag::sampleFormat, 1) != 1 || ifd.value(tag::fillOrder, 1) != 1)
        return unsupported(QStringLiteral("an unusual sample layout"));
    const quint32 kind = ifd.value(tag::photometric, samples >= 3 ? photometric::rgb : photometric::blackIsZero);
    int colourSamples = 0;
    switch (kind) {
    case photometric::whiteIsZero:
    case photometric::blackIsZero:
    case photometric::palette: colourSamples = 1; break;
    case photometric::rgb: colourSamples = 3; break;
    case photometric::separated:
        if (ifd.value(tag::inkSet, 1) != 1)
            return unsupported(QStringLiteral("inks other than CMYK"));
        colourSamples = 4;
        break;
    default: return unsupported(QStringLiteral("colour space %1").arg(kind));
    }
    if (samples < colourSamples || samples > 16)
        return damaged(QStringLiteral("%1 samples a pixel").arg(samples));
    if (kind == photometric::palette && bits > 8)
        return unsupported(QStringLiteral("a palette of 16-bit indexes"));
    if (colourSamples >= 3 && bits < 8)
        return unsupported(QStringLiteral("colour of %1 bits a sample").arg(bits));
    const QList<quint32> extras = ifd.values(tag::extraSamples, 16);
    const quint32 firstExtra = extras.isEmpty() ? 0 : extras.first();
    const bool alpha = samples > colourSamples
        && (firstExtra == extra_sample::associatedAlpha || firstExtra == extra_sample::unassociatedAlpha);
    const bool premultiplied = alpha && firstExtra == extra_sample::associatedAlpha;

    QList<QRgb> palette;
    if (kind == photometric::palette) {
        const int entries = 1 << bits;
        const QList<quint32> map = ifd.values(tag::colorMap, quint32(entries) * 3);
        if (map.size() < entries * 3)
            return damaged(QStringLiteral("no colour map"));
        // Colour maps hold 16-bit values; some writers put 8-bit ones there,
        // which shows as no value above 255 (libtiff reads them so too).
        const bool eightBit = std::all_of(map.begin(), map.end(), [](quint32 v) { return v < 256; });
        const int shift = eightBit ? 0 : 8;
        for (int i = 0; i < entries; ++i)
            palette.append(
                qRgb(int(map[i] >> shift), int(map[entries + i] >> shift), int(map[2 * entries + i] >> shift)));
    }

    const quint32 packing = ifd.value(tag::compression, compression::none);
    if (packing != compression::none && packing != compression::lzw && packing != compression::packBits
        && packing != compression::deflate && packing != compression::oldDeflate)
        return unsupported(QStringLiteral("compression %1").arg(packing));
    const quint32 predictor = ifd.value(tag::predictor, 1);
    if (predictor != 1 && (predictor != 2 || (bits != 8 && bits != 16)))
        return unsupported(QStringLiteral("predictor %1").arg(predictor));

    // Strips are tiles as wide as the picture.
    const bool tiled = ifd.has(tag::tileWidth);
    const qint64 chunkWidth = tiled ? ifd.value(tag::tileWidth, 0) : width;
    qint64 chunkHeight = tiled ? ifd.value(tag::tileLength, 0) : ifd.value(tag::rowsPerStrip, quint32(height));
    if (!tiled && (chunkHeight <= 0 || chunkHeight > height))
        chunkHeight = height;
    if (chunkWidth <= 0 || chunkHeight <= 0 || chunkWidth > maxSide || chunkHeight > maxSide)
        return damaged(QStringLiteral("tiles of no size"));
    const qint64 across = (width + chunkWidth - 1) / chunkWidth;
    const qint64 down = (height + chunkHeight - 1) / chunkHeight;
    const bool planar = ifd.value(tag::planarConfiguration, 1) == 2 && samples > 1;
    const int planes = planar ? samples : 1;
    const int samplesInPlane = planar ? 1 : samples;
    const qint64 chunkCount = across * down * planes;
    const QList<quint32> offsets = ifd.values(tiled ? tag::tileOffsets : tag::stripOffsets, quint32(chunkCount));
    QList<quint32> counts = ifd.values(tiled ? tag::tileByteCounts : tag::stripByteCounts, quint32(chunkCount));
    if (offsets.size() < chunkCount)
        return damaged(QStringLiteral("strips missing from its directory"));

    const qint64 chunkRowBytes = (chunkWidth * samplesInPlane * bits + 7) / 8;
    const qint64 planeRowBytes = (width * samplesInPlane * bits + 7) / 8;
    if (counts.size() < chunkCount) {
        if (packing != compression::none || chunkCount != 1)
            return damaged(QStringLiteral("strip sizes missing from its directory"));
        counts = {quint32(std::min<qint64>(chunkRowBytes * chunkHeight, file.size()))};
    }

    QList<QByteArray> planeData(planes);
    for (QByteArray& p : planeData)
        p = QByteArray(qsizetype(planeRowBytes * height), '\0');
    for (qint64 c = 0; c < chunkCount; ++c) {
        const int plane = int(c / (across * down));
        const qint64 within = c % (across * down);
        const qint64 x0 = (within % across) * chunkWidth;
        const qint64 y0 = (within / across) * chunkHeight;
        const qint64 rows = tiled ? chunkHeight : std::min(chunkHeight, height - y0);
        const qint64 expected = chunkRowBytes * rows;
        const QByteArray stored = bytes.slice(offsets[c], counts[c]);
        if (stored.isEmpty() && counts[c] > 0)
            return damaged(QStringLiteral("a strip lies outside the file"));
        std::optional<QByteArray> raw;
        switch (packing) {
        case compression::lzw: raw = tiff::expandLzw(stored, expected); break;
        case compression::packBits: raw = tiff::expandPackBits(stored, expected); break;
        case compression::deflate:
        case compression::oldDeflate: raw = tiff::expandDeflate(stored, expected); break;
        default: raw = QByteArray(stored.constData(), std::min<qsizetype>(stored.size(), qsizetype(expected)));
        }
        if (!raw)
            return packing == compression::lzw ? unsupported(QStringLiteral("old-style LZW"))
                                               : damaged(QStringLiteral("a strip does not expand"));
        if (raw->size() < expected)
            return damaged(QStringLiteral("a strip ends early"));
        if (predictor == 2
            && !undoPredictor(*raw, chunkRowBytes, rows, int(chunkWidth * samplesInPlane), samplesInPlane, bits,
                              bytes.bigEndian))
            return unsupported(QStringLiteral("predictor on %1-bit samples").arg(bits));
        const qint64 byteX0 = x0 * samplesInPlane * bits / 8;
        const qint64 copyBytes = std::min(chunkRowBytes, planeRowBytes - byteX0);
        for (qint64 r = 0; r < rows && y0 + r < height; ++r)
            std::copy_n(raw->constData() + r * chunkRowBytes, copyBytes,
                        planeData[plane].data() + (y0 + r) * planeRowBytes + byteX0);
    }

    // A sample as it is stored, and scaled to 0-255.
    const quint32 mask = bits == 16 ? 0xFFFF : (1u << bits) - 1;
    auto rawSample = [&](qint64 x, qint64 y, int s) -> quint32 {
        const int plane = planar ? s : 0;
        const qint64 index = x * samplesInPlane + (planar ? 0 : s);
        const auto* row = reinterpret_cast<const uchar*>(planeData[plane].constData()) + y * planeRowBytes;
        switch (bits) {
        case 8: return row[index];
        case 16:
            return bytes.bigEndian ? qFromBigEndian<quint16>(row + index * 2)
                                   : qFromLittleEndian<quint16>(row + index * 2);
        default: {
            const qint64 bit = index * bits;
            return (row[bit / 8] >> (8 - bits - bit % 8)) & mask;
        }
        }
    };
    auto scaled = [&](qint64 x, qint64 y, int s) -> int {
        const quint32 v = rawSample(x, y, s);
        return bits == 8 ? int(v) : bits == 16 ? int(v >> 8) : int(v * 255 / mask);
    };

    QImage image(int(width), int(height),
                 premultiplied ? QImage::Format_ARGB32_Premultiplied
                     : alpha   ? QImage::Format_ARGB32
                               : QImage::Format_RGB32);
    if (image.isNull())
        return {TiffDecoding::Outcome::TooLarge, {}, {}, QSize(int(width), int(height))};
    for (qint64 y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (qint64 x = 0; x < width; ++x) {
            int r = 0, g = 0, b = 0;
            switch (kind) {
            case photometric::whiteIsZero: r = g = b = 255 - scaled(x, y, 0); break;
            case photometric::blackIsZero: r = g = b = scaled(x, y, 0); break;
            case photometric::palette: {
                const QRgb c = palette.value(int(rawSample(x, y, 0)));
                r = qRed(c), g = qGreen(c), b = qBlue(c);
                break;
            }
            case photometric::rgb: r = scaled(x, y, 0), g = scaled(x, y, 1), b = scaled(x, y, 2); break;
            default: { // CMYK, as Windows' and libtiff's simple conversion gives it
                const int k = 255 - scaled(x, y, 3);
                r = k * (255 - scaled(x, y, 0)) / 255;
                g = k * (255 - scaled(x, y, 1)) / 255;
                b = k * (255 - scaled(x, y, 2)) / 255;
            }
            }
            if (!alpha) {
                line[x] = qRgb(r, g, b);
                continue;
            }
            const int a = scaled(x, y, colourSamples);
            if (premultiplied)
                line[x] = qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a);
            else
                line[x] = qRgba(r, g, b, a);
        }
    }
    if (premultiplied)
        image.convertTo(QImage::Format_ARGB32);
    return {TiffDecoding::Outcome::Decoded, std::move(image), {}, {}};
}

} // namespace glintmark::reader
