// Pictures recovered from documents that cannot be read: cut short at
// several points, or with their compound file's sector table wiped, every
// picture whose bytes remain whole comes back, and what comes back decodes.
#include "document/document_reader.h"
#include "format/recovery/salvage.h"
#include "render/picture_decoder.h"
#include "support/engine_run.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QSet>
#include <QtEndian>
#include <QtTest>

using namespace glintmark::format;
using namespace glintmark::document;
using namespace glintmark::render;

namespace {

// Pictures are compared by SHA-256 rather than by their bytes, so sets of them stay small and
// equal pictures fall together.
QByteArray digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The sectors the compound file's header names as its sector table, zeroed.
QByteArray withSectorTableWiped(QByteArray file)
{
    // The header gives the sector size as a power of two: a shift of 9 makes 1 << 9 = 512 bytes.
    const int sectorShift = qFromLittleEndian<quint16>(file.constData() + 0x1E);
    const qsizetype sectorSize = qsizetype(1) << sectorShift;
    // The header holds 109 entries of four bytes from 0x4C on, which end at 76 + 436 = byte 512.
    // Only these are followed; the file was passed by value, so the caller's bytes keep their
    // table.
    for (int i = 0; i < 109; ++i) {
        const quint32 sector = qFromLittleEndian<quint32>(file.constData() + 0x4C + 4 * i);
        // Values from here up are markers, such as that of an unused entry, and not positions in
        // the file.
        if (sector >= 0xFFFFFFFA)
            continue;
        // Sector 0 begins after the header, hence the + 1: with 512-byte sectors, sector 3 lies at
        // 4 * 512 = 2048.
        const qsizetype at = (qsizetype(sector) + 1) * sectorSize;
        if (at + sectorSize <= file.size())
            std::fill(file.begin() + at, file.begin() + at + sectorSize, '\0');
    }
    return file;
}

// The stored pictures of a readable document that the scan looks for (JPEG
// and PNG files anywhere, any bitmap of a drawing store), by where their
// bytes lie in the file (those stored in one piece).
QList<QPair<qsizetype, QByteArray>> storedRasters(const QString& path, const QByteArray& file)
{
    QList<QPair<qsizetype, QByteArray>> rasters;
    auto model = readDocument(path);
    // A document the reader refuses gives an empty list, which leaves its row with no picture to
    // look for.
    if (!model)
        return rasters;
    QSet<QByteArray> seen;
    for (const PageModel& page : model.value().pages)
        for (const ShapeModel& shape : page.shapes) {
            if (!shape.picture)
                continue;
            const PictureKind kind = shape.picture->kind;
            const bool inDrawingStore = file.contains("E\0s\0c\0h\0e\0r\0D\0e\0l\0a\0y\0S\0t\0m\0");
            if (kind != PictureKind::Jpeg && kind != PictureKind::Png
                && !(inDrawingStore
                     && (kind == PictureKind::Dib || kind == PictureKind::Tiff || kind == PictureKind::Gif)))
                continue;
            const QByteArray& bytes = shape.picture->bytes;
            // A picture spread over separate runs of sectors is not found as one piece and is left
            // out, since a scan of the raw bytes could not be held to it. One used by several
            // shapes is listed once, at its first place.
            const qsizetype at = file.indexOf(bytes);
            if (at >= 0 && !seen.contains(digest(bytes))) {
                seen.insert(digest(bytes));
                rasters.append({at, bytes});
            }
        }
    return rasters;
}

} // namespace

class TestSalvage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void damagedCopiesGiveBackWhatRemainsWhole_data()
    {
        QTest::addColumn<QString>("path");
        const QString corpus = glintmark::testing::corpusFolder();
        if (corpus.isEmpty())
            QSKIP("The shared Publisher corpus is not here (GLINTMARK_CORPUS)");
        QDirIterator it(corpus, {QStringLiteral("*.pub")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext())
            paths.append(it.next());
        // The iterator promises no order; sorting keeps the rows in the same order from run to
        // run.
        paths.sort();
        for (const QString& path : paths)
            if (!path.contains(QLatin1String("/damaged/")))
                QTest::newRow(qPrintable(path.mid(corpus.size() + 1))) << path;
    }
    void damagedCopiesGiveBackWhatRemainsWhole()
    {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray file = f.readAll();
        // Read from the undamaged document, this is the measure for each damaged copy below.
        const auto rasters = storedRasters(path, file);
        QList<QPair<QString, QByteArray>> damaged;
        // A file of 10000 bytes is cut to its first 3000, 6000 and 9000.
        for (int percent : {30, 60, 90})
            damaged.append({QStringLiteral("cut at %1%").arg(percent), file.left(file.size() * percent / 100)});
        // Only files that start with the compound file signature have the header that the wiping
        // reads.
        if (file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
            damaged.append({QStringLiteral("sector table wiped"), withSectorTableWiped(file)});
        for (const auto& [how, bytes] : damaged) {
            QSet<QByteArray> recovered;
            for (const PictureData& picture : salvagePictures(bytes))
                recovered.insert(digest(picture.bytes));
            for (const auto& [at, raster] : rasters) {
                // A picture of 2000 bytes at 5000 ends at 7000: the copy cut to 6000 need not give
                // it back, the one cut to 9000 must. The comparison of bytes also excuses a
                // picture that the wiping touched. Further finds are not counted as failures.
                const bool whole = at + raster.size() <= bytes.size() && bytes.mid(at, raster.size()) == raster;
                if (whole)
                    QVERIFY2(recovered.contains(digest(raster)),
                             qPrintable(
                                 QStringLiteral("%1: the picture at %2 is whole but not recovered").arg(how).arg(at)));
            }
        }
    }

    // What the scan finds in cut pictures: nothing that would not decode.
    void cutPicturesAreNotFound()
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray jpeg, png;
        {
            QBuffer b(&jpeg);
            b.open(QIODevice::WriteOnly);
            image.save(&b, "JPEG");
        }
        {
            QBuffer b(&png);
            b.open(QIODevice::WriteOnly);
            image.save(&b, "PNG");
        }
        const QByteArray noise(300, '\x5A');
        // Two whole pictures come first, then half of the JPEG and a PNG short of its last five
        // bytes. Those five belong to the closing IEND chunk, so even a PNG with its pixels
        // complete must be refused when its end is missing.
        const QByteArray file
            = noise + jpeg + noise + png + noise + jpeg.left(jpeg.size() / 2) + noise + png.left(png.size() - 5);
        const QList<PictureData> found = salvagePictures(file);
        // The two finds are expected in the order they have in the file, each with its exact bytes
        // and none of the noise around it.
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0).kind, PictureKind::Jpeg);
        QCOMPARE(found.at(0).bytes, jpeg);
        QCOMPARE(found.at(1).kind, PictureKind::Png);
        QCOMPARE(found.at(1).bytes, png);
        for (const PictureData& picture : found)
            QVERIFY(decodePicture(picture, {}));
        // A PNG with one byte of its pixels changed fails its check.
        QByteArray changed = png;
        // The exclusive or flips one bit, so the byte surely differs while the length and the end
        // of the file stay as they were.
        changed[changed.size() / 2] = char(changed.at(changed.size() / 2) ^ 0x40);
        QVERIFY(salvagePictures(noise + changed + noise).isEmpty());
    }
};

QTEST_MAIN(TestSalvage)
#include "test_salvage.moc"
