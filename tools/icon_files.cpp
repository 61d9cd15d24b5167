/*
 * Builds the bytes of Windows icon and cursor files in memory: a 6-byte header, a 16-byte record
 * for each image, then the image data in the same order. Both public functions go through
 * directory(), which encodes the images first because a record holds its image's size and offset.
 * An image under 256 pixels wide becomes a bitmap without a file header, and a wider one a PNG.
 * Numbers are written little-endian whatever machine runs the code.
 */
#include "icon_files.h"

#include <QBuffer>
#include <QtEndian>

namespace glintmark::tools {

namespace {

void put16(QByteArray& out, quint16 v)
{
    const quint16 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 2);
}

void put32(QByteArray& out, quint32 v)
{
    const quint32 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

// A bitmap info header of twice the height, bottom-up BGRA rows, then the
// 1-bit AND mask.
QByteArray dibEntry(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    QByteArray out;
    put32(out, 40);
    put32(out, quint32(w));
    put32(out, quint32(h * 2));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            put32(out, row[x]); // ARGB32 in memory is BGRA on little-endian, as DIBs store it
    }
    // Mask rows are padded to whole 32-bit units: a width of 48 gives (79 / 32) * 4 = 8 bytes, of
    // which 6 are used. The colour rows need no padding at 4 bytes a pixel.
    const int maskRowBytes = ((w + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskRowBytes, '\0');
        // A set bit means transparent, and the leftmost pixel has the highest bit: x = 10 sets
        // 0x20 in byte 1. Partly transparent pixels stay clear here and rely on their alpha.
        for (int x = 0; x < w; ++x)
            if (qAlpha(image.pixel(x, y)) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

// An image of 256 pixels goes as a PNG, as Windows keeps its large icons
// (Explorer's large views); smaller ones as bitmaps, which every reader takes.
QByteArray iconEntry(const QImage& image)
{
    if (image.width() < 256)
        return dibEntry(image);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
    return png;
}

QByteArray directory(quint16 type, const QList<QImage>& images, const QList<QPoint>& hotspots)
{
    QByteArray out;
    put16(out, 0);
    put16(out, type);
    put16(out, quint16(images.size()));
    QList<QByteArray> entries;
    for (const QImage& image : images)
        entries.append(iconEntry(image));
    // The first image starts right after the records: with four images, at 6 + 64 = 70.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QImage& image = images.at(i);
        // The field is one byte, so 256 does not fit and is written as 0, which readers take as
        // 256.
        out.append(char(image.width() >= 256 ? 0 : image.width()));
        out.append(char(image.height() >= 256 ? 0 : image.height()));
        out.append(char(0));
        out.append(char(0));
        // The same two fields hold the hotspot in a cursor and the planes and bits per pixel in an
        // icon. A cursor therefore needs a hotspot for each image.
        if (type == 2) {
            put16(out, quint16(hotspots.at(i).x()));
            put16(out, quint16(hotspots.at(i).y()));
        } else {
            put16(out, 1);
            put16(out, 32);
        }
        put32(out, quint32(entries.at(i).size()));
        put32(out, offset);
        offset += quint32(entries.at(i).size());
    }
    for (const QByteArray& entry : entries)
        out.append(entry);
    return out;
}

} // namespace

QByteArray iconFile(const QList<QImage>& images)
{
    return directory(1, images, {});
}

QByteArray cursorFile(const QImage& image, QPoint hotspot)
{
    return directory(2, {image}, {hotspot});
}

} // namespace glintmark::tools
