// TIFF pictures decode to the pixels they hold, in every layout documents
// use, the same as Qt's own TIFF plugin gives where there is one; damaged and
// unknown variants are told apart.
#include "render/tiff_decoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>
#include <QtTest>
#include <sys/resource.h>
#include <zlib.h>

using namespace glintmark::render;

namespace {

// How the test writes a TIFF: one image, its samples as given.
struct Layout {
    // The test rows set these fields with designated initialisers, which C++ accepts only in
    // declaration order, so moving a field breaks them. The defaults by themselves are the plain
    // "rgb 8, strips" row.
    bool bigEndian = false;
    int bits = 8;
    int photometric = 2; // 0 white is zero, 1 black is zero, 2 RGB, 3 palette, 5 CMYK
    // Counts the extra sample too: RGB with alpha is 4 samples with extraSample set to 2.
    int samples = 3;
    int extraSample = -1; // the ExtraSamples value, when there is one
    bool planar = false;
    // Used for both width and height. A side of 16 on the 21 × 10 test picture gives two tiles per
    // plane, and both reach past its edge.
    int tile = 0;         // tile side, 0 for strips
    // Ten rows in threes make four strips, the last with a single row.
    int rowsPerStrip = 3; // several strips
    // Other numbers are written into the file with the samples left as they are; refusals_data()
    // uses that for 7 and 60001.
    int compression = 1;  // 1 none, 8 Deflate, 32773 PackBits
    // Differences are masked to 8 or 16 bits, so this goes with those two depths only.
    bool predictor = false;
    bool spoilt = false;      // compressed data garbled (Deflate) or cut short (PackBits)
    bool eightBitMap = false; // a colour map of 8-bit values, as some writers make them
};

// Sample s of pixel (x, y): a pattern that changes along both axes.
quint32 sampleAt(const Layout& l, int x, int y, int s)
{
    const quint32 max = l.bits == 16 ? 0xFFFF : (1u << l.bits) - 1;
    // Wraps to the depth's range. At 8 bits, sample 2 of pixel (20, 9) is 740 + 99 + 202 + 5 =
    // 1046, which becomes 22. The factor on s keeps the channels apart, so swapped channels show
    // up.
    return quint32(x * 37 + y * 11 + s * 101 + (x * y) % 7) % (max + 1);
}

// The bytes of one plane's rows from x0 for `width` pixels, rows y0.., packed as TIFF packs them.
QByteArray packRows(const Layout& l, int imageWidth, int imageHeight, int x0, int y0, int width, int rows, int plane)
{
    const int samplesInPlane = l.planar ? 1 : l.samples;
    // Rows are padded to whole bytes: 21 pixels of 1 bit take 3 bytes, and 21 of 4 bits take 11.
    const int rowBytes = (width * samplesInPlane * l.bits + 7) / 8;
    // The zeros are needed, not just tidy: samples smaller than a byte are OR-ed into place below.
    QByteArray out(rowBytes * rows, '\0');
    for (int r = 0; r < rows; ++r) {
        auto* row = reinterpret_cast<uchar*>(out.data()) + r * rowBytes;
        QList<quint32> values;
        for (int x = 0; x < width; ++x)
            for (int s = 0; s < samplesInPlane; ++s) {
                const int y = y0 + r, px = x0 + x;
                // A tile keeps its full size at the picture's edge, and the part outside is filled
                // with 0. In the tile starting at x = 16 these are the columns from 21 to 31.
                values.append(px < imageWidth && y < imageHeight ? sampleAt(l, px, y, l.planar ? plane : s) : 0);
            }
        // Each value becomes its difference from the same sample one pixel to the left. Going
        // backwards keeps that neighbour unchanged until it has been used, and the first pixel
        // stays whole. The mask wraps negatives: at 8 bits, 5 - 10 is stored as 251.
        if (l.predictor)
            for (qsizetype i = values.size() - 1; i >= samplesInPlane; --i)
                values[i] = (values[i] - values[i - samplesInPlane]) & (l.bits == 16 ? 0xFFFF : 0xFF);
        // Samples below 8 bits fill each byte from its high end: with 4 bits, value 0 is shifted
        // up by 4 and value 1 by 0. Only 16-bit samples depend on the byte order.
        for (int i = 0; i < values.size(); ++i) {
            if (l.bits == 8)
                row[i] = uchar(values[i]);
            else if (l.bits == 16 && l.bigEndian)
                qToBigEndian(quint16(values[i]), row + 2 * i);
            else if (l.bits == 16)
                qToLittleEndian(quint16(values[i]), row + 2 * i);
            else
                row[(i * l.bits) / 8] |= uchar(values[i] << (8 - l.bits - (i * l.bits) % 8));
        }
    }
    return out;
}

QByteArray packBits(const QByteArray& raw)
{
    // Literal runs of up to 128 bytes, with a repeat run where three bytes repeat.
    QByteArray out;
    for (qsizetype at = 0; at < raw.size();) {
        qsizetype run = 1;
        // The cap of 128 is the longest run one header byte can express.
        while (at + run < raw.size() && run < 128 && raw[at + run] == raw[at])
            ++run;
        // A repeat's header is 1 - run as a signed byte, so A A A B becomes -2, A and then 0, B.
        // The longest run gives -127; -128, which PackBits reserves as a no-op, cannot come up.
        if (run >= 3) {
            out.append(char(1 - run)).append(raw[at]);
            at += run;
        } else {
            // Repeats are looked for only where a packet starts. A literal takes up to 128 bytes
            // as they come, even if some of them repeat, which costs space but decodes to the same
            // bytes.
            const qsizetype n = std::min<qsizetype>(128, raw.size() - at);
            out.append(char(n - 1)).append(raw.mid(at, n));
            at += n;
        }
    }
    return out;
}

// Collects directory entries, then lays out header, chunks, directory and long values in that
// order. entry() may be called in any tag order, but before write(), and write() is for one use:
// it adds the offset and count entries to the same list, so a second call would list them twice.
class TiffWriter {
public:
    explicit TiffWriter(bool bigEndian) : big_(bigEndian) { }
    void entry(quint16 tag, quint16 type, QList<quint32> values) { entries_.append({tag, type, std::move(values)}); }
    QByteArray write(const QList<QByteArray>& chunks, quint16 offsetsTag, quint16 countsTag)
    {
        // The literal macro keeps the zero byte inside the string, where a plain C string would
        // end. The four bytes appended next are room for the directory's offset, filled in once
        // the chunks are placed.
        QByteArray out = big_ ? QByteArrayLiteral("MM\0*") : QByteArrayLiteral("II*\0");
        out.append(4, '\0');
        QList<quint32> offsets, counts;
        // Chunks go in before the directory, so their offsets are known when its entries are made.
        // The padding byte that keeps the next offset even comes after the size is recorded and is
        // not part of the count.
        for (const QByteArray& c : chunks) {
            offsets.append(quint32(out.size()));
            counts.append(quint32(c.size()));
            out += c;
            if (out.size() % 2)
                out.append('\0');
        }
        entry(offsetsTag, 4, offsets);
        entry(countsTag, 4, counts);
        // TIFF wants the directory in ascending tag order, and the two entries just added are at
        // the end of the list, so sorting has to wait until now.
        std::sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
        put32(out, 4, quint32(out.size()));
        const qsizetype ifd = out.size();
        // Two bytes for the entry count, 12 for each entry and 4 for the offset of a next
        // directory, which stay zero because there is only one image.
        out.append(2 + entries_.size() * 12 + 4, '\0');
        put16(out, ifd, quint16(entries_.size()));
        for (qsizetype i = 0; i < entries_.size(); ++i) {
            const auto& e = entries_[i];
            const qsizetype at = ifd + 2 + i * 12;
            // Type 3 is a 16-bit value; whatever else is passed gets written as 32 bits.
            const int size = e.type == 3 ? 2 : 4;
            put16(out, at, e.tag);
            put16(out, at + 2, e.type);
            put32(out, at + 4, quint32(e.values.size()));
            qsizetype valuesAt = at + 8;
            // Up to four bytes of values sit in the entry itself, starting at its first value byte
            // in either byte order. Longer lists go to the end of the file with their offset in
            // the entry: three 16-bit depths take 6 bytes and move out, a single one stays.
            if (e.values.size() * size > 4) {
                valuesAt = out.size();
                put32(out, at + 8, quint32(valuesAt));
                out.append(e.values.size() * size, '\0');
            }
            for (qsizetype v = 0; v < e.values.size(); ++v)
                size == 2 ? put16(out, valuesAt + v * 2, quint16(e.values[v]))
                          : put32(out, valuesAt + v * 4, e.values[v]);
        }
        return out;
    }

private:
    // Overwrites bytes that have to exist already. It takes an index and not a pointer because
    // write() keeps appending, which can move the array's memory.
    void put16(QByteArray& b, qsizetype at, quint16 v)
    {
        big_ ? qToBigEndian(v, b.data() + at) : qToLittleEndian(v, b.data() + at);
    }
    void put32(QByteArray& b, qsizetype at, quint32 v)
    {
        big_ ? qToBigEndian(v, b.data() + at) : qToLittleEndian(v, b.data() + at);
    }
    struct Entry {
        quint16 tag, type;
        QList<quint32> values;
    };
    bool big_;
    QList<Entry> entries_;
};

// 21 is no multiple of 8 or 16, so packed rows end inside a byte and tiles overhang; 10 rows do
// not divide evenly into strips of 3.
constexpr int testWidth = 21, testHeight = 10;

QByteArray writeTiff(const Layout& l)
{
    TiffWriter w(l.bigEndian);
    w.entry(256, 3, {testWidth});
    w.entry(257, 3, {testHeight});
    // One depth per sample, so RGB lists three values.
    w.entry(258, 3, QList<quint32>(l.samples, quint32(l.bits)));
    w.entry(259, 3, {quint32(l.compression)});
    w.entry(262, 3, {quint32(l.photometric)});
    w.entry(277, 3, {quint32(l.samples)});
    w.entry(284, 3, {l.planar ? 2u : 1u});
    if (l.predictor)
        w.entry(317, 3, {2});
    if (l.extraSample >= 0)
        w.entry(338, 3, {quint32(l.extraSample)});
    // The map holds all reds, then all greens, then all blues. Its values are normally 16-bit, and
    // × 257 spreads 0–255 over 0–65535. Entry 1 is 53, 106, 159 before scaling. expectedAt()
    // repeats this formula, so the two have to change together.
    if (l.photometric == 3) {
        QList<quint32> map;
        const int n = 1 << l.bits;
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < n; ++i)
                map.append(quint32(((i * (c + 1) * 53) % 256) * (l.eightBitMap ? 1 : 257)));
        w.entry(320, 3, map);
    }
    const int planes = l.planar ? l.samples : 1;
    const int chunkWidth = l.tile ? l.tile : testWidth;
    const int chunkHeight = l.tile ? l.tile : l.rowsPerStrip;
    if (l.tile) {
        w.entry(322, 3, {quint32(l.tile)});
        w.entry(323, 3, {quint32(l.tile)});
    } else {
        w.entry(278, 3, {quint32(l.rowsPerStrip)});
    }
    // The order is part of the format: all chunks of the first plane, then those of the next, each
    // plane row by row and from left to right.
    QList<QByteArray> chunks;
    for (int p = 0; p < planes; ++p)
        for (int y0 = 0; y0 < testHeight; y0 += chunkHeight)
            for (int x0 = 0; x0 < testWidth; x0 += chunkWidth) {
                // The last strip holds just the rows that are left, min(3, 10 - 9) = 1, while a
                // tile is written at full height.
                const int rows = l.tile ? l.tile : std::min(chunkHeight, testHeight - y0);
                QByteArray raw = packRows(l, testWidth, testHeight, x0, y0, chunkWidth, rows, p);
                // qCompress() puts a 4-byte length before the zlib stream. TIFF holds the bare
                // stream, so the length is dropped.
                if (l.compression == 8)
                    raw = qCompress(raw).mid(4);
                else if (l.compression == 32773)
                    raw = packBits(raw);
                // The garbled data keeps its length but does not even begin with a valid zlib
                // header. Any other compression loses the second half of each chunk.
                if (l.spoilt)
                    raw = l.compression == 8 ? QByteArray(raw.size(), 'x') : raw.left(raw.size() / 2);
                chunks.append(raw);
            }
    return l.tile ? w.write(chunks, 324, 325) : w.write(chunks, 273, 279);
}

// The colour the layout's samples stand for.
QRgb expectedAt(const Layout& l, int x, int y)
{
    const quint32 max = l.bits == 16 ? 0xFFFF : (1u << l.bits) - 1;
    // Brings a sample to 0–255. At 16 bits it rounds to the nearest step of 257, so 1046 becomes
    // 4; below 8 bits it stretches, so 7 of 15 becomes 119.
    auto scaled = [&](int s) {
        const quint32 v = sampleAt(l, x, y, s);
        return int(l.bits == 16 ? (v + 128) / 257 : l.bits == 8 ? v : v * 255 / max);
    };
    switch (l.photometric) {
    case 0: return qRgb(255 - scaled(0), 255 - scaled(0), 255 - scaled(0));
    case 1: return qRgb(scaled(0), scaled(0), scaled(0));
    case 3: {
        const int i = int(sampleAt(l, x, y, 0));
        return qRgb((i * 53) % 256, (i * 2 * 53) % 256, (i * 3 * 53) % 256);
    }
    case 5: {
        // Each ink darkens what black leaves over, with the division rounding down. samePixel()
        // allows CMYK no tolerance, so the decoder has to round the same way.
        const int k = 255 - scaled(3);
        return qRgb(k * (255 - scaled(0)) / 255, k * (255 - scaled(1)) / 255, k * (255 - scaled(2)) / 255);
    }
    default:
        // Only the value 2 makes the fourth sample an alpha. With 0 it has no stated meaning, and
        // the pixel is expected to be opaque.
        if (l.extraSample == 2)
            return qRgba(scaled(0), scaled(1), scaled(2), scaled(3));
        return qRgb(scaled(0), scaled(1), scaled(2));
    }
}

// Colours under a separate (unassociated) alpha are compared as drawn,
// premultiplied: there they differ by rounding at most.
bool samePixel(const Layout& l, QRgb got, QRgb expected)
{
    if (l.extraSample != 2)
        return got == expected;
    // Colour counts for less as alpha falls: at alpha 0 any two colours premultiply to the same
    // value. Alpha itself still has to match exactly.
    const QRgb a = qPremultiply(got), b = qPremultiply(expected);
    return qAlpha(a) == qAlpha(b) && std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1
        && std::abs(qBlue(a) - qBlue(b)) <= 1;
}

QByteArray encodeWithQt(const QImage& image, int compression)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(compression);
    if (!writer.write(image))
        return {};
    return buffer.data();
}

} // namespace

// Lets a test table hold a Layout in its column. The macro specialises a Qt template, so it stands
// outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(Layout)

class TestTiffDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layouts_data()
    {
        QTest::addColumn<Layout>("layout");
        auto row = [](const char* name, Layout l) { QTest::newRow(name) << l; };
        row("rgb 8, strips", {});
        row("rgb 8, big-endian", {.bigEndian = true});
        row("rgb 16, big-endian", {.bigEndian = true, .bits = 16});
        row("rgb 16, little-endian, Deflate, predictor", {.bits = 16, .compression = 8, .predictor = true});
        row("rgb 8, planar", {.planar = true});
        row("rgb 8, tiles", {.tile = 16});
        row("rgb 8, planar tiles, Deflate", {.planar = true, .tile = 16, .compression = 8});
        row("rgb 8, Deflate, predictor", {.compression = 8, .predictor = true});
        row("rgb 8, PackBits", {.compression = 32773});
        row("rgba 8, unassociated alpha", {.samples = 4, .extraSample = 2});
        row("rgbx 8, unspecified extra sample", {.samples = 4, .extraSample = 0});
        row("grey 8", {.photometric = 1, .samples = 1});
        row("grey 4, white is zero", {.bits = 4, .photometric = 0, .samples = 1});
        row("bilevel, PackBits", {.bits = 1, .photometric = 0, .samples = 1, .compression = 32773});
        row("bilevel, tiles", {.bits = 1, .photometric = 1, .samples = 1, .tile = 16});
        row("palette 8", {.photometric = 3, .samples = 1});
        row("palette 4", {.bits = 4, .photometric = 3, .samples = 1});
        row("palette 2", {.bits = 2, .photometric = 3, .samples = 1});
        row("cmyk 8", {.photometric = 5, .samples = 4});
        // No value in this map is above 255. Taken as 16-bit colours they would come out almost
        // black, so the decoder has to notice the small range.
        row("palette 8, map of 8-bit values", {.photometric = 3, .samples = 1, .eightBitMap = true});
    }
    void layouts()
    {
        QFETCH(Layout, layout);
        const TiffDecoding d = decodeTiff(writeTiff(layout), 20000, 200'000'000);
        QVERIFY2(d.outcome == TiffDecoding::Outcome::Decoded, qPrintable(d.why));
        QCOMPARE(d.image.size(), QSize(testWidth, testHeight));
        // QFAIL returns from the test, so only the first wrong pixel is reported, with both
        // colours in hexadecimal.
        for (int y = 0; y < testHeight; ++y)
            for (int x = 0; x < testWidth; ++x)
                if (!samePixel(layout, d.image.pixel(x, y), expectedAt(layout, x, y)))
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): %3, expected %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(d.image.pixel(x, y), 8, 16)
                                         .arg(expectedAt(layout, x, y), 8, 16)));
    }

    // What Qt's TIFF plugin writes (LZW among them) decodes to what it reads back.
    void sameAsQtsPlugin_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("compression");
        for (int compression : {0, 1}) {
            const char* c = compression ? "LZW" : "none";
            QTest::addRow("rgb32 %s", c) << int(QImage::Format_RGB32) << compression;
            QTest::addRow("argb32 %s", c) << int(QImage::Format_ARGB32) << compression;
            QTest::addRow("grey %s", c) << int(QImage::Format_Grayscale8) << compression;
            QTest::addRow("indexed %s", c) << int(QImage::Format_Indexed8) << compression;
            QTest::addRow("mono %s", c) << int(QImage::Format_Mono) << compression;
        }
    }
    void sameAsQtsPlugin()
    {
        if (!QImageReader::supportedImageFormats().contains("tiff"))
            QSKIP("Qt has no TIFF plugin here");
        QFETCH(int, format);
        QFETCH(int, compression);
        // A width of 97 makes the one-bit rows end inside a byte. Alpha alternates between 128 and
        // 255 by column, so the alpha formats have something to lose.
        QImage picture(97, 61, QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgba((x * 7) % 256, (y * 13) % 256, (x * y) % 256, 128 + (x % 2) * 127));
        picture = picture.convertToFormat(QImage::Format(format));
        const QByteArray bytes = encodeWithQt(picture, compression);
        QVERIFY(!bytes.isEmpty());
        QImage byQt = QImage::fromData(bytes, "tiff");
        const TiffDecoding ours = decodeTiff(bytes, 20000, 200'000'000);
        QCOMPARE(int(ours.outcome), int(TiffDecoding::Outcome::Decoded));
        // Both pictures are brought to one format first, so a difference in how they are stored,
        // such as indexed against RGB, does not count as a difference in pixels.
        const QImage::Format common = ours.image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        const QImage a = ours.image.convertToFormat(common), b = byQt.convertToFormat(common);
        QCOMPARE(a.size(), b.size());
        // Undoing premultiplied alpha rounds one level apart in Qt's different conversions.
        auto withinOneLevel = [](QRgb p, QRgb q) {
            return std::abs(qRed(p) - qRed(q)) <= 1 && std::abs(qGreen(p) - qGreen(q)) <= 1
                && std::abs(qBlue(p) - qBlue(q)) <= 1 && qAlpha(p) == qAlpha(q);
        };
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (!withinOneLevel(a.pixel(x, y), b.pixel(x, y)))
                    QFAIL(qPrintable(QStringLiteral("(%1, %2): ours %3, Qt's %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(a.pixel(x, y), 8, 16)
                                         .arg(b.pixel(x, y), 8, 16)));
    }

    // A long LZW stream: the code width grows to 12 bits and the table is cleared.
    void longLzw()
    {
        if (!QImageReader::supportedImageFormats().contains("tiff"))
            QSKIP("Qt has no TIFF plugin here");
        QImage noise(640, 480, QImage::Format_RGB32);
        // A fixed seed gives the same picture on each run. The unsigned arithmetic wraps at 32
        // bits by definition, and the colours are taken from the upper bits, which vary better
        // than the lower ones in this kind of generator.
        quint32 seed = 12345;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                seed = seed * 1103515245 + 12345;
                // Bands 40 pixels wide take turns between noise, which fills the LZW table with
                // new strings, and a smooth pattern, which finds longer matches.
                noise.setPixel(
                    x, y, (x / 40 % 2) ? qRgb(x % 256, y % 256, 50) : qRgb(int(seed >> 24), int(seed >> 16) & 0xF0, 0));
            }
        const QByteArray bytes = encodeWithQt(noise, 1);
        const TiffDecoding ours = decodeTiff(bytes, 20000, 200'000'000);
        QCOMPARE(int(ours.outcome), int(TiffDecoding::Outcome::Decoded));
        // No tolerance here, and the format is compared along with the pixels, so the decoder has
        // to return RGB32 by itself.
        QCOMPARE(ours.image, QImage::fromData(bytes, "tiff").convertToFormat(QImage::Format_RGB32));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("outcome");
        const QByteArray whole = writeTiff({});
        QTest::newRow("Deflate data garbled")
            << writeTiff({.compression = 8, .spoilt = true}) << int(TiffDecoding::Outcome::Damaged);
        QTest::newRow("PackBits data cut short")
            << writeTiff({.compression = 32773, .spoilt = true}) << int(TiffDecoding::Outcome::Damaged);
        // The directory is written after the pixel data. The whole file is 806 bytes with its
        // directory at 642, so the 403 bytes kept have a header pointing past their end.
        QTest::newRow("cut before its directory")
            << whole.left(whole.size() / 2) << int(TiffDecoding::Outcome::Damaged);
        // The samples are written uncompressed under the JPEG code. The kind is known but its
        // content is wrong, hence Damaged; the unknown code in the next row is Unsupported.
        QTest::newRow("JPEG inside, not JPEG data")
            << writeTiff({.compression = 7}) << int(TiffDecoding::Outcome::Damaged);
        QTest::newRow("a compression no one defined")
            << writeTiff({.compression = 60001}) << int(TiffDecoding::Outcome::Unsupported);
        QTest::newRow("not a TIFF") << QByteArray("GIF89a....") << int(TiffDecoding::Outcome::Unsupported);
        Layout big;
        big.rowsPerStrip = 1;
        QTest::newRow("past the size limit") << writeTiff(big) << int(TiffDecoding::Outcome::TooLarge);
    }
    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, outcome);
        // The row's name picks the limit: 20, one less than the picture's width of 21. Renaming
        // that row means changing the name here too. Wrapping it in a QByteArray compares the text
        // and not two pointers.
        const TiffDecoding d
            = decodeTiff(bytes, QTest::currentDataTag() == QByteArray("past the size limit") ? 20 : 20000, 200'000'000);
        QCOMPARE(int(d.outcome), outcome);
        QVERIFY(d.image.isNull());
    }

    // A Deflate strip is inflated only as far as the picture needs: one that
    // would inflate to 512 MB gives a 200 × 200 grey picture without taking
    // the rest.
    void deflateStopsAtWhatThePictureNeeds()
    {
        // The zeroed fields make zlib use its own allocator; they have to be set before
        // deflateInit().
        z_stream z{};
        QVERIFY(deflateInit(&z, 9) == Z_OK);
        const QByteArray zeros(1 << 20, 0);
        QByteArray packed;
        char buffer[1 << 16];
        // 513 rounds: 512 of them feed a megabyte of zeros each, and the last has no input and
        // only finishes the stream.
        for (int megabyte = 0; megabyte <= 512; ++megabyte) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
            z.avail_in = megabyte < 512 ? uInt(zeros.size()) : 0;
            // A full output buffer may mean that zlib has more waiting, so it is called again
            // until it leaves some of the buffer unused.
            do {
                z.next_out = reinterpret_cast<Bytef*>(buffer);
                z.avail_out = sizeof buffer;
                deflate(&z, megabyte < 512 ? Z_NO_FLUSH : Z_FINISH);
                packed.append(buffer, qsizetype(sizeof buffer - z.avail_out));
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
        TiffWriter w(false);
        w.entry(256, 3, {200});
        w.entry(257, 3, {200});
        w.entry(258, 3, {8});
        w.entry(259, 3, {8});
        w.entry(262, 3, {1});
        w.entry(277, 3, {1});
        // One strip holds all 200 rows, so the picture needs 200 × 200 = 40,000 bytes of the
        // stream.
        w.entry(278, 3, {200});
        const QByteArray tiff = w.write({packed}, 273, 279);
        // ru_maxrss is the highest memory use so far and does not fall, so the difference is how
        // far decoding raised that peak. The packed data already exists by now and is not counted.
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        const TiffDecoding d = decodeTiff(tiff, 20000, 200'000'000);
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        QCOMPARE(int(d.outcome), int(TiffDecoding::Outcome::Decoded));
        QCOMPARE(d.image.size(), QSize(200, 200));
        QCOMPARE(d.image.pixel(199, 199), qRgb(0, 0, 0));
        // 64 MB is far more than this small picture takes and far less than the 512 MB of a fully
        // inflated strip, so the check does not hang on small changes in memory use.
        QVERIFY2(after.ru_maxrss - before.ru_maxrss < 64 * 1024, // kilobytes
                 qPrintable(QStringLiteral("grew by %1 KB").arg(after.ru_maxrss - before.ru_maxrss)));
    }
};

// No GUI application is started: these tests use QImage and its readers and writers, which work
// without one.
QTEST_GUILESS_MAIN(TestTiffDecoder)
#include "test_tiff_decoder.moc"
