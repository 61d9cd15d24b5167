/*
 * Builds test input for the Publisher reader: document descriptions with pictures painted on the
 * spot, and damaged copies of a finished file. The painting functions return encoded bytes that
 * vary with a seed, and sampleDocuments and workloadDocuments place them in frames on pages. Both
 * return file names paired with descriptions that still have to go through the writer.
 * damagedVariants instead takes the written bytes and returns byte arrays ready to be saved.
 */
#include "sample_documents.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cmath>

namespace glintmark::pubwriter {

namespace {

// The buffer writes straight into `bytes`. The quality matters to the look of a JPEG; a PNG stays
// lossless whatever it is.
QByteArray encode(const QImage& image, const char* format, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

} // namespace

// A sky gradient, hills and a sun: a photograph-like picture.
QByteArray landscapePhotoJpeg(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    // The modulo keeps the hue within the 0 to 359 that fromHsv takes, provided the seed is not
    // negative. Seed 5 gives (200 + 185) % 360 = 25.
    sky.setColorAt(0, QColor::fromHsv((200 + seed * 37) % 360, 160, 230));
    sky.setColorAt(1, QColor::fromHsv((30 + seed * 11) % 360, 90, 255));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 120));
    p.drawEllipse(QPointF(width * (0.25 + 0.1 * (seed % 3)), height * 0.3), height * 0.12, height * 0.12);
    for (int layer = 0; layer < 3; ++layer) {
        // Each layer is a closed outline: up from the bottom left corner, along a sine sampled
        // every 8 pixels, and down to the bottom right. Later layers start lower and are darker,
        // and cover the earlier ones.
        QPainterPath hills(QPointF(0, height));
        for (int x = 0; x <= width; x += 8)
            hills.lineTo(x,
                         height * (0.55 + 0.1 * layer)
                             + std::sin((x + seed * 50.0 + layer * 90) / (40.0 + layer * 20)) * height * 0.06);
        hills.lineTo(width, height);
        hills.closeSubpath();
        p.setBrush(QColor::fromHsv(100 + layer * 15, 140 + layer * 30, 150 - layer * 30));
        p.drawPath(hills);
    }
    p.end();
    return encode(image, "JPEG");
}

// Paints twelve ellipses of shrinking size, one over the other, with a caption on top. The corners
// stay transparent and the ellipses are translucent, so the PNG has a real alpha channel.
QByteArray patternPng(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        // Steps of 30 degrees take the twelve ellipses once round the colour circle, starting from
        // a hue set by the seed.
        p.setBrush(QColor::fromHsv((seed * 29 + i * 30) % 360, 200, 230, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(width / 2.0, height / 2.0), width * (0.5 - i * 0.035), height * (0.5 - i * 0.035));
    }
    p.setPen(QPen(Qt::white, 3));
    p.setFont(QFont(QStringLiteral("Sans"), std::max(8, height / 8), QFont::Bold));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Glintmark"));
    p.end();
    return encode(image, "PNG");
}

// A five-pointed star and a frame, as a Windows metafile without a
// placeable header (as documents store them).
QByteArray starWmf()
{
    QByteArray records;
    quint32 largestRecord = 0; // in 16-bit words, as the header says it
    auto rec = [&](quint16 function, const QList<qint16>& params) {
        // A record's size counts its own header: two words of size and one of function number. The
        // star has 21 parameters, so its record is 24 words, the largest here.
        const quint32 words = 3 + quint32(params.size());
        largestRecord = std::max(largestRecord, words);
        char buf[4];
        qToLittleEndian(words, buf);
        records.append(buf, 4);
        qToLittleEndian(function, buf);
        records.append(buf, 2);
        for (qint16 v : params) {
            qToLittleEndian(v, buf);
            records.append(buf, 2);
        }
    };
    rec(0x020B, {0, 0});                         // window origin
    rec(0x020C, {1000, 1000});                   // window extent
    rec(0x02FC, {0, qint16(0x30C0), 0x00F0, 0}); // solid brush, colour 0x00F030C0
    // Selects object 0, the brush; the pen made next is object 1. Objects are numbered in the
    // order they are created, so these records cannot be reordered freely.
    rec(0x012D, {0});
    rec(0x02FA, {0, 20, 0, 0x0020, 0x0040}); // pen
    rec(0x012D, {1});
    QList<qint16> star{10};
    for (int i = 0; i < 10; ++i) {
        // Radii alternate between tip and notch, 36 degrees apart. The start at -90 degrees puts
        // the first tip at (500, 50), the top, as y grows downwards.
        const double r = i % 2 ? 180 : 450, a = -M_PI / 2 + i * M_PI / 5;
        star << qint16(500 + r * std::cos(a)) << qint16(500 + r * std::sin(a));
    }
    rec(0x0324, star);
    rec(0x0000, {});
    QByteArray header;
    char buf[4];
    auto put16 = [&](quint16 v) {
        qToLittleEndian(v, buf);
        header.append(buf, 2);
    };
    auto put32 = [&](quint32 v) {
        qToLittleEndian(v, buf);
        header.append(buf, 4);
    };
    put16(1);
    put16(9);
    put16(0x0300);
    // The whole file's size in 16-bit words, header included: 18 bytes and 120 bytes of records
    // give 69. The header is built last because this and the largest record must be known first.
    put32(quint32((18 + records.size()) / 2));
    // The number of objects the records create: one brush and one pen.
    put16(2);
    put32(largestRecord);
    put16(0);
    return header + records;
}

// Two heavy documents: one with 20 pages of 100 small pictures, and one with a single picture of
// about 40 million pixels, which takes some 160 MB while it is painted.
std::vector<std::pair<QString, DocumentDescription>> workloadDocuments()
{
    std::vector<std::pair<QString, DocumentDescription>> out;
    DocumentDescription many;
    for (int p = 0; p < 20; ++p) {
        PageDescription page;
        for (int i = 0; i < 100; ++i) {
            // Runs from 0 to 1999 without repeats, so each picture has its own seed; every third
            // one is a JPEG.
            const int seed = p * 100 + i;
            PictureDescription picture = seed % 3 == 0
                ? PictureDescription{PictureFormat::Jpeg, landscapePhotoJpeg(160, 120, seed)}
                : PictureDescription{PictureFormat::Png, patternPng(96, 96, seed)};
            // Ten columns and ten rows, the row coming from an integer division: i = 37 is column
            // 7, row 3, at (5.75, 3.5). The last frame ends at (7.95, 10.2), inside the default
            // page.
            page.shapes.append(
                ShapeDescription::pictureAt(picture, QRectF(0.5 + (i % 10) * 0.75, 0.5 + (i / 10) * 1.0, 0.7, 0.7)));
        }
        many.pages.append(page);
    }
    out.emplace_back(QStringLiteral("pictures-2000.pub"), many);
    DocumentDescription huge;
    huge.pages.append(PageDescription{{ShapeDescription::pictureAt(
        {PictureFormat::Jpeg, landscapePhotoJpeg(7746, 5164, 9)}, QRectF(0.5, 0.5, 7.5, 5))}});
    out.emplace_back(QStringLiteral("photo-40mp.pub"), huge);
    return out;
}

// Returns eight truncated copies, up to 48 x 3 copies with one value changed, and one with
// everything after the first 512 bytes zeroed. The input must be longer than 512 bytes.
std::vector<std::pair<QString, QByteArray>> damagedVariants(const QByteArray& document)
{
    std::vector<std::pair<QString, QByteArray>> out;
    for (int percent : {1, 5, 10, 25, 50, 75, 90, 99})
        out.emplace_back(QStringLiteral("truncated-%1.pub").arg(percent),
                         document.left(document.size() * percent / 100));
    // Every 4-byte value that looks like a length or count, made huge, zero,
    // or pointing back at itself (a loop), one at a time.
    int made = 0;
    // Starts after the compound file's 512-byte header, which these copies therefore keep intact.
    for (qsizetype at = 512; at + 4 <= document.size() && made < 48; at += 4) {
        const quint32 value = qFromLittleEndian<quint32>(document.constData() + at);
        if (value == 0 || value > 0x100000)
            continue;
        for (quint32 replacement : {0xFFFFFFF0u, 0u, quint32(at - 512)}) {
            QByteArray copy = document;
            qToLittleEndian(replacement, copy.data() + at);
            out.emplace_back(QStringLiteral("value-%1-%2.pub").arg(at).arg(replacement, 0, 16), copy);
        }
        ++made;
        // With the loop's own step of 4 this moves on 64 bytes after a hit, which spreads the
        // limited number of hits over more of the file.
        at += 60;
    }
    QByteArray zeroed = document;
    // The replacement is as long as what it replaces, so the file keeps its size.
    zeroed.replace(512, zeroed.size() - 512, QByteArray(zeroed.size() - 512, '\0'));
    out.emplace_back(QStringLiteral("zeroed-streams.pub"), zeroed);
    return out;
}

// Small documents that between them cover text boxes, a plain shape, a group, and JPEG, PNG and
// WMF pictures.
std::vector<std::pair<QString, DocumentDescription>> sampleDocuments()
{
    std::vector<std::pair<QString, DocumentDescription>> out;

    DocumentDescription flyer;
    flyer.pages.append(PageDescription{
        {ShapeDescription::textBoxAt(QStringLiteral("Summer Fair"), QRectF(1, 0.6, 6.5, 1)),
         ShapeDescription::pictureAt({PictureFormat::Jpeg, landscapePhotoJpeg(640, 400, 1)}, QRectF(1, 2, 6.5, 4)),
         ShapeDescription::pictureAt({PictureFormat::Jpeg, landscapePhotoJpeg(480, 360, 2)},
                                     QRectF(2, 6.5, 4.5, 3.4))}});
    out.emplace_back(QStringLiteral("flyer.pub"), flyer);

    DocumentDescription newsletter;
    newsletter.pages.append(
        PageDescription{{ShapeDescription::textBoxAt(QStringLiteral("Neighbourhood News"), QRectF(1, 0.5, 6.5, 1)),
                         ShapeDescription::pictureAt({PictureFormat::Png, patternPng(300, 300, 3)}, QRectF(1, 2, 3, 3)),
                         ShapeDescription::plainAt(QRectF(4.5, 2, 3, 3))}});
    // The children are placed in page inches; groupOf works out the group's frame from them.
    newsletter.pages.append(PageDescription{{ShapeDescription::groupOf(
        {ShapeDescription::pictureAt({PictureFormat::Png, patternPng(200, 120, 4)}, QRectF(1, 1, 3, 1.8)),
         ShapeDescription::pictureAt({PictureFormat::Jpeg, landscapePhotoJpeg(320, 200, 5)},
                                     QRectF(4.5, 1, 3, 1.9))})}});
    out.emplace_back(QStringLiteral("newsletter.pub"), newsletter);

    DocumentDescription art;
    art.pages.append(PageDescription{
        {ShapeDescription::pictureAt({PictureFormat::Wmf, starWmf()}, QRectF(1.5, 1.5, 5, 5)),
         ShapeDescription::pictureAt({PictureFormat::Png, patternPng(256, 256, 7)}, QRectF(3, 7, 2.5, 2.5))}});
    out.emplace_back(QStringLiteral("vector-art.pub"), art);
    return out;
}

} // namespace glintmark::pubwriter
