// Finding pictures without a document's page structures: framed metafiles, object
// presentations, flat-file scans, drawing-store records.
#include "compound_file.h"
#include "document/document_reader.h"
#include "format/drawing/drawing_store.h"
#include "format/publisher98/publisher_98.h"
#include "format/recovery/legacy_pictures.h"
#include "format/version_detection.h"
#include "legacy_documents.h"
#include "render/picture_decoder.h"
#include "sample_documents.h"
#include "support/engine_run.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <QtTest>

using namespace glintmark::format;
using namespace glintmark::document;
using namespace glintmark::render;
using namespace Qt::StringLiterals;

namespace {

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A small red bitmap file.
QByteArray redBmp()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bmp;
}

// The 2.0-98 reader over a written document, its compound file opened as the
// version check opens it.
std::optional<glintmark::format::DocumentModel> readAs98(const QByteArray& file)
{
    const auto compound = glintmark::format::CompoundFileReader::open(file);
    if (!compound)
        return std::nullopt;
    return glintmark::format::readPublisher98(glintmark::format::documentBytes(file, compound));
}

using Classic98 = glintmark::pubwriter::Publisher98Document;

} // namespace

class TestLegacyPictures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framedMetafilesAreFoundAndBounded()
    {
        const QByteArray wmf = glintmark::pubwriter::starWmf();
        QByteArray contents = QByteArray(100, 'x') + "\x21\x00\x00\x08"_ba + le32(quint32(wmf.size())) + wmf;
        contents += "\x21\x00\x00\x08"_ba + le32(quint32(wmf.size())) + wmf;   // the same picture placed again
        contents += "\x21\x00\x00\x08"_ba + le32(0x7FFFFFFF) + wmf.left(30);   // a length past the end
        contents += "\x21\x00\x00\x08"_ba + le32(40) + QByteArray(40, '\x07'); // not a metafile
        const QList<PictureData> found = framedMetafiles(contents);
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.first().bytes, wmf);
        QCOMPARE(found.first().kind, PictureKind::Wmf);
    }

    void presentationStreams()
    {
        const QByteArray wmf = glintmark::pubwriter::starWmf();
        const QByteArray bmp = redBmp();
        const QByteArray dib = bmp.mid(14); // a bitmap without its file header
        auto presentation = [](quint32 format, const QByteArray& data) {
            QByteArray stream = le32(0xFFFFFFFF) + le32(format) + le32(4); // clipboard format, no target device
            stream += le32(1) + le32(0xFFFFFFFF) + le32(2) + le32(0);      // aspect, index, advise, reserved
            stream += le32(1000) + le32(800) + le32(quint32(data.size())); // width, height, size
            return stream + data;
        };
        const PictureData metafile = presentationPicture(presentation(3, wmf));
        QCOMPARE(metafile.kind, PictureKind::Wmf);
        QCOMPARE(metafile.bytes, wmf);
        const PictureData bitmap = presentationPicture(presentation(8, dib));
        QCOMPARE(bitmap.kind, PictureKind::Dib);
        QCOMPARE(bitmap.bytes, dib);
        QVERIFY(presentationPicture(presentation(2, dib)).bytes.isEmpty()); // a bitmap handle: no data to draw
        QVERIFY(presentationPicture(presentation(8, wmf)).bytes.isEmpty()); // labelled a bitmap, holds a metafile
        QVERIFY(presentationPicture(presentation(3, wmf).left(20)).bytes.isEmpty());
        QByteArray hugeDevice = presentation(3, wmf);
        qToLittleEndian<quint32>(0x7FFFFFF0, hugeDevice.data() + 8);
        QVERIFY(presentationPicture(hugeDevice).bytes.isEmpty());
    }

    void flatFileScan()
    {
        const QByteArray wmf = glintmark::pubwriter::starWmf();
        const QByteArray bmp = redBmp();
        const QByteArray file = QByteArray("\xE7\xAC", 2) + QByteArray(300, '\0') + wmf + QByteArray(10, '\0') + bmp;
        const QList<PictureData> found = scannedPictures(file);
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0).bytes, wmf);
        QCOMPARE(found.at(1).kind, PictureKind::Bmp);
        QCOMPARE(found.at(1).bytes, bmp);
        QVERIFY(scannedPictures(file.left(320)).isEmpty()); // a cut-off metafile is not taken
    }

    // Publisher 1.0 to 98 documents read from their own structures: master
    // shapes on every page, embedded objects, the paper's picture, and a
    // bordered frame as one picture; every picture draws.
    // Publisher 1.0 embedded objects: as Windows 3 kept them, and one whose
    // metafile follows the "METAFILEPICT" tag at an odd offset inside a block
    // that does not start as an object stream.
    void publisher1EmbeddedMetafiles()
    {
        const QByteArray star = glintmark::pubwriter::starWmf();
        const QByteArray header = "\x08\x00\xE8\x03\xE8\x03\x00\x00"_ba; // mapping mode, size, handle
        const QByteArray tagged = "\x03\x00\x00\x00"_ba + "METAFILEPICT"_ba + '\0' + le32(1000) + le32(800)
            + le32(quint32(header.size() + star.size())) + header + star;
        QVERIFY((tagged.indexOf(star) % 2) == 1); // the metafile starts at an odd offset
        const QByteArray file = glintmark::pubwriter::writePublisher1Document(
            {{{QRectF(1, 1, 2, 1), glintmark::pubwriter::windows3Object("MSDraw", "not a picture"_ba, star)},
              {QRectF(1, 3, 2, 2), tagged}}});
        const auto read = readDocumentBytes(file, QStringLiteral("embedded.pub"));
        QVERIFY2(read, read ? "" : qPrintable(read.error().description));
        QCOMPARE(read.value().pages.size(), 1);
        const QList<ShapeModel>& shapes = read.value().pages.first().shapes;
        QCOMPARE(shapes.size(), 2);
        for (const ShapeModel& shape : shapes) {
            QVERIFY(shape.picture);
            QCOMPARE(shape.picture->kind, PictureKind::Wmf);
            QCOMPARE(shape.picture->bytes, star);
            QVERIFY(decodePicture(*shape.picture, ReaderLimits()));
        }
        QVERIFY(read.value().damage.isEmpty());
    }

    void olderDocuments_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("borders");
        QTest::addColumn<int>("firstPagePictures");
        QTest::newRow("1.0 embedded objects and border art") << "1.0/EMPTY1A.PUB" << 3 << 6 << 2 << 6;
        QTest::newRow("1.0 metafile") << "1.0/CALEND1.PUB" << 1 << 1 << 0 << 1;
        QTest::newRow("2.0 wizard") << "2.0/wizard3.pub" << 3 << 4 << 1 << 0;
        QTest::newRow("2.0 border and objects") << "2.0/empty3A.pub" << 2 << 3 << 1 << 3;
        QTest::newRow("2.0 object on the master page") << "2.0/essai3.pub" << 3 << 3 << 0 << 1;
        QTest::newRow("3.0 paper picture") << "3.0/essaiv3.PUB" << 4 << 7 << 1 << 4;
        QTest::newRow("97 object on the master page") << "8.0/essai97.pub" << 4 << 4 << 0 << 1;
        QTest::newRow("98 groups and objects") << "8.5/essai98.pub" << 2 << 9 << 1 << 7;
        QTest::newRow("98 many metafiles") << "8.5/pub98.t2.pub" << 4 << 74 << 0 << 34;
    }

    void olderDocuments()
    {
        QFETCH(QString, path);
        QFETCH(int, pages);
        QFETCH(int, pictures);
        QFETCH(int, borders);
        QFETCH(int, firstPagePictures);
        const QString corpus = glintmark::testing::corpusFolder();
        if (corpus.isEmpty())
            QSKIP("The shared Publisher corpus is not here (GLINTMARK_CORPUS)");
        const auto model = readDocument(corpus + "/libmspub-test/"_L1 + path);
        QVERIFY(model);
        const DocumentModel& document = model.value();
        QCOMPARE(document.pages.size(), pages);
        QCOMPARE(document.pictureCount(), pictures);
        int bordersFound = 0, onFirstPage = 0;
        for (const PageModel& page : document.pages)
            for (const ShapeModel& shape : page.shapes) {
                if (!shape.picture)
                    continue;
                bordersFound += shape.picture->kind == PictureKind::BorderArt;
                onFirstPage += &page == &document.pages.first();
                QVERIFY(shape.picture->frameInches.width() > 0);
                QVERIFY2(decodePicture(*shape.picture, ReaderLimits()), kindName(shape.picture->kind));
            }
        QCOMPARE(bordersFound, borders);
        QCOMPARE(onFirstPage, firstPagePictures);
    }

    void masterShapesComeFirstOnEveryPage()
    {
        const QByteArray star = glintmark::pubwriter::starWmf();
        Classic98 doc;
        // The page list: layout, master, then the pages (and three spare ones, empty).
        doc.list(1, 0, 0x15, {2, 3, 4, 5, 6, 7, 8});
        doc.list(2, 1, 0x14, {});
        doc.list(3, 1, 0x14, {10});
        doc.list(4, 1, 0x14, {11, 12});
        doc.list(5, 1, 0x14, {});
        doc.list(12, 4, 0x0f, {13});
        doc.frame(10, 3, QSizeF(1, 0.5), star);
        doc.frame(11, 4, QSizeF(2, 2), star + "own"_ba);
        doc.frame(13, 12, QSizeF(3, 1), star + "grouped"_ba);
        const auto model = readAs98(doc.file());
        QVERIFY(model);
        QCOMPARE(model->pages.size(), 2);
        const QList<ShapeModel>& first = model->pages.at(0).shapes;
        QCOMPARE(first.size(), 3);
        QCOMPARE(first.at(0).picture->bytes, star);
        QCOMPARE(first.at(0).picture->frameInches, QSizeF(1, 0.5));
        QCOMPARE(first.at(1).picture->bytes, star + "own"_ba);
        QCOMPARE(first.at(2).picture->bytes, star + "grouped"_ba);
        QCOMPARE(first.at(2).picture->frameInches, QSizeF(3, 1));
        QCOMPARE(model->pages.at(1).shapes.size(), 1);
        QCOMPARE(model->pages.at(1).shapes.at(0).picture->bytes, star);
    }

    // Publisher 2000 keeps 98's Contents layout: its pictures are read by
    // the same reader, on every build; its spare pages hold records of their
    // own, and only shapes make one of them a page. A later Publisher's
    // "save as 2000" writes a larger document record, read the same way.
    void publisher2000IsReadLikePublisher98_data()
    {
        QTest::addColumn<Classic98::Version>("version");
        QTest::newRow("Publisher 2000") << Classic98::Version::Publisher2000;
        QTest::newRow("saved as 2000 by a later Publisher") << Classic98::Version::Publisher2000ByLaterPublisher;
    }
    void publisher2000IsReadLikePublisher98()
    {
        QFETCH(Classic98::Version, version);
        const QByteArray star = glintmark::pubwriter::starWmf();
        Classic98 doc(version);
        doc.list(1, 0, 0x15, {2, 3, 4, 5, 6, 7});
        doc.list(2, 1, 0x14, {});
        doc.list(3, 1, 0x14, {});
        doc.list(4, 1, 0x14, {10});
        doc.list(5, 1, 0x14, {});
        doc.list(20, 5, 0x30, {}); // a spare page's record of its own, listed nowhere
        doc.frame(10, 4, QSizeF(2, 1), star);
        const QByteArray file = doc.file();
        const auto compound = glintmark::format::CompoundFileReader::open(file);
        QVERIFY(compound);
        const auto detected = detectVersion(documentBytes(file, compound));
        QCOMPARE(detected.generation, Generation::Publisher2000);
        QCOMPARE(detected.versionName, QStringLiteral("Publisher 2000"));
        const auto model = readDocumentBytes(file, QStringLiteral("p2000.pub"));
        QVERIFY2(model, model ? "" : qPrintable(model.error().description));
        QCOMPARE(model.value().pages.size(), 1);
        QCOMPARE(model.value().pages.at(0).shapes.size(), 1);
        QCOMPARE(model.value().pages.at(0).shapes.at(0).picture->bytes, star);
        QCOMPARE(model.value().pages.at(0).shapes.at(0).picture->frameInches, QSizeF(2, 1));
    }

    // Publisher 98 and 2000 keep the name of the file a framed picture was
    // inserted from in a record under the frame. A frame with that name and
    // no picture bytes links to the file.
    void insertedNamesOf98Pictures()
    {
        const QByteArray star = glintmark::pubwriter::starWmf();
        Classic98 doc;
        doc.list(1, 0, 0x15, {2, 3, 4});
        doc.list(2, 1, 0x14, {});
        doc.list(3, 1, 0x14, {});
        doc.list(4, 1, 0x14, {10, 11, 12, 13});
        doc.frame(10, 4, QRectF(1, 1, 2, 1), star, QStringLiteral("Flowers by the door.wmf"));
        doc.frame(11, 4, QRectF(1, 3, 2, 1), star);
        doc.frame(12, 4, QRectF(1, 5, 2, 1), {}, QStringLiteral("C:\\Art\\linked.png"));
        doc.frame(13, 4, QRectF(1, 7, 2, 1), {}); // an empty frame
        const auto model = readAs98(doc.file());
        QVERIFY(model);
        const QList<ShapeModel>& shapes = model->pages.at(0).shapes;
        QCOMPARE(shapes.size(), 4);
        QCOMPARE(shapes.at(0).picture->naming.insertedName, QStringLiteral("Flowers by the door.wmf"));
        QVERIFY(!shapes.at(0).picture->naming.linked);
        QVERIFY(shapes.at(1).picture->naming.insertedName.isEmpty());
        QVERIFY(shapes.at(2).picture);
        QVERIFY(shapes.at(2).picture->bytes.isEmpty());
        QVERIFY(shapes.at(2).picture->naming.linked);
        QCOMPARE(shapes.at(2).picture->naming.insertedName, QStringLiteral("C:\\Art\\linked.png"));
        QCOMPARE(shapes.at(2).picture->frameInches, QSizeF(2, 1));
        QVERIFY(!shapes.at(3).picture);
    }

    void anUnreadablePageListIsNotTakenForAnEmptyPage()
    {
        Classic98 doc;
        doc.list(1, 0, 0x15, {2, 3, 4});
        doc.list(2, 1, 0x14, {});
        doc.list(3, 1, 0x14, {});
        doc.list(4, 1, 0x14, {10});
        doc.frame(10, 4, QSizeF(1, 1), glintmark::pubwriter::starWmf());
        QVERIFY(readAs98(doc.file()));
        doc.damageList(4); // the page's list says its items are four bytes each
        QVERIFY(!readAs98(doc.file()));
    }

    void sharedGroupsEndInsteadOfMultiplying()
    {
        // Forty levels of groups, each holding the next one twice: 2^40 paths.
        Classic98 doc;
        doc.list(1, 0, 0x15, {2, 3, 4});
        doc.list(2, 1, 0x14, {});
        doc.list(3, 1, 0x14, {});
        doc.list(4, 1, 0x14, {100});
        for (quint16 level = 0; level < 40; ++level)
            doc.list(quint16(100 + level), 4, 0x0f, {quint16(101 + level), quint16(101 + level)});
        doc.frame(140, 4, QSizeF(1, 1), glintmark::pubwriter::starWmf());
        QVERIFY(!readAs98(doc.file()));
    }

    void blipRecords()
    {
        const QByteArray png = "\x89PNG\r\n\x1a\n"_ba + QByteArray(20, 'p');
        QByteArray record;
        record += le32(0xF01E0000 | (0x6E0 << 4)).left(2) + QByteArray("\x1e\xf0", 2) + le32(quint32(17 + png.size()));
        record += QByteArray(16, 'u') + QByteArray(1, '\xFF') + png;
        const PictureData picture = pictureFromBlip(record);
        QCOMPARE(picture.kind, PictureKind::Png);
        QCOMPARE(picture.bytes, png);
        QVERIFY(pictureFromBlip(record.left(10)).bytes.isEmpty());
        QVERIFY(pictureFromBlip(QByteArray(8, '\xFF')).bytes.isEmpty());
        QVERIFY(readDrawingStore(QByteArray(64, '\xFF'), {}).pages.isEmpty());
    }
};

QTEST_MAIN(TestLegacyPictures)
#include "test_legacy_pictures.moc"
