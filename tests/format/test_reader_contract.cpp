// One contract for the reader of every Publisher generation: the same pages
// of picture frames, written as a Publisher 1.0, 98 and 2002 document, read
// back as the same pages of shapes with the same pictures at the same sizes
// and places (from the page's top left corner).

#include "document/document_reader.h"
#include "format/version_detection.h"
#include "legacy_documents.h"
#include "publisher_document.h"
#include "sample_documents.h"

#include <QtTest>

using namespace glintmark::format;
using namespace glintmark::document;
namespace pw = glintmark::pubwriter;

namespace {

// What each writer is given and each reader must return. The writers take their pages from this
// one layout, so the expected result cannot drift from what was written.
struct Frame {
    QRectF inches; // on its page
    QByteArray picture;
};
using Pages = QList<QList<Frame>>;

// Three distinct metafiles.
QByteArray metafile(int n)
{
    // The tails differ in letter and length: "bb" for 1, "cccc" for 2, six "d" for 3. None begins
    // another, so two swapped pictures fail the prefix check below.
    return pw::starWmf() + QByteArray(2 * n, char('a' + n));
}

// The pages hold different numbers of frames, so a frame put on the wrong page shows in the
// counts. Each value is a multiple of a quarter inch, hence a whole number of twips (7.25 inches
// is 10440).
const Pages pages{{{QRectF(1, 1, 1, 0.5), metafile(1)}, {QRectF(4.5, 7.25, 2, 2), metafile(2)}},
                  {{QRectF(0.5, 9, 3, 1), metafile(3)}}};

QByteArray asPublisher1(const Pages& layout)
{
    QList<QList<pw::Publisher1Shape>> out;
    for (const auto& page : layout) {
        QList<pw::Publisher1Shape> shapes;
        for (const Frame& f : page)
            shapes.append({f.inches, f.picture});
        out.append(shapes);
    }
    return pw::writePublisher1Document(out);
}

QByteArray asPublisher98(const Pages& layout)
{
    pw::Publisher98Document doc;
    // The document, its layout and master pages, then the pages.
    QList<quint16> pageIds{2, 3};
    // The two pages become 10 and 11, so the document's list reads 2, 3, 10, 11.
    for (int p = 0; p < layout.size(); ++p)
        pageIds.append(quint16(10 + p));
    doc.list(1, 0, 0x15, pageIds);
    // Lists 2 and 3 stay empty and must not come back as pages: the test expects two pages, not
    // four.
    doc.list(2, 1, 0x14, {});
    doc.list(3, 1, 0x14, {});
    quint16 frameId = 100;
    for (int p = 0; p < layout.size(); ++p) {
        QList<quint16> frames;
        // The ids are worked out before the frames are written, so frameId must not advance until
        // the loop below. Page 10 lists 100 and 101, page 11 lists 102.
        for (int f = 0; f < layout.at(p).size(); ++f)
            frames.append(quint16(frameId + f));
        doc.list(quint16(10 + p), 1, 0x14, frames);
        for (const Frame& f : layout.at(p))
            doc.frame(frameId++, quint16(10 + p), f.inches, f.picture);
    }
    return doc.file();
}

QByteArray asPublisher2002(const Pages& layout)
{
    pw::DocumentDescription doc;
    for (const auto& page : layout) {
        pw::PageDescription p;
        for (const Frame& f : page)
            p.shapes.append(pw::ShapeDescription::pictureAt({pw::PictureFormat::Wmf, f.picture}, f.inches));
        doc.pages.append(p);
    }
    return pw::writePublisherDocument(doc);
}

} // namespace

class TestReaderContract : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this first, then runs the test once for each row. The column names and types
    // must match the QFETCH lines.
    void everyGenerationGivesThePages_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("generation");
        QTest::newRow("Publisher 1.0") << asPublisher1(pages) << int(Generation::Publisher1);
        QTest::newRow("Publisher 98") << asPublisher98(pages) << int(Generation::Publisher2To98);
        QTest::newRow("Publisher 2002") << asPublisher2002(pages) << int(Generation::Publisher2002);
    }
    void everyGenerationGivesThePages()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, generation);
        const auto compound = CompoundFileReader::open(file);
        QCOMPARE(int(detectVersion(documentBytes(file, compound)).generation), generation);
        const auto read = readDocumentBytes(file, QStringLiteral("contract.pub"));
        // The error is asked for only after a failed read, since the message may be evaluated on
        // success too.
        QVERIFY2(read, read ? "" : qPrintable(read.error().description));
        const DocumentModel& model = read.value();
        // A failed QCOMPARE leaves the test at once, so these size checks also keep the at() calls
        // below in range.
        QCOMPARE(model.pages.size(), pages.size());
        for (qsizetype p = 0; p < pages.size(); ++p) {
            QCOMPARE(model.pages.at(p).shapes.size(), pages.at(p).size());
            for (qsizetype s = 0; s < pages.at(p).size(); ++s) {
                const ShapeModel& shape = model.pages.at(p).shapes.at(s);
                QVERIFY(shape.picture);
                QCOMPARE(shape.picture->kind, PictureKind::Wmf);
                // A prefix is enough: the reader may return extra bytes after the picture, but not
                // fewer.
                QVERIFY(shape.picture->bytes.startsWith(pages.at(p).at(s).picture));
                const QRectF& placed = pages.at(p).at(s).inches;
                QCOMPARE(shape.picture->frameInches, placed.size());
                // Within a twip (Publisher 1.0 keeps twips).
                const QRectF& read = shape.picture->pageInches;
                // A twip is 1/1440 inch, about 0.0007, so one twip of rounding passes and two
                // fail.
                QVERIFY2(std::abs(read.x() - placed.x()) < 1e-3 && std::abs(read.y() - placed.y()) < 1e-3,
                         qPrintable(QStringLiteral("placed at %1,%2, read at %3,%4")
                                        .arg(placed.x())
                                        .arg(placed.y())
                                        .arg(read.x())
                                        .arg(read.y())));
            }
        }
    }

    // One look tells the generations apart, and a real document cut short
    // is damaged, not "not Publisher".
    void detection_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("generation");
        const QByteArray p2002 = asPublisher2002(pages);
        QTest::newRow("text") << QByteArray("hello, this is no document") << int(Generation::NotPublisher);
        QTest::newRow("2002 cut to its header") << p2002.left(512) << int(Generation::Damaged);
        QTest::newRow("2002 cut in half") << p2002.left(p2002.size() / 2) << int(Generation::Damaged);
        // Sixteen bytes are enough to name this generation, though the pages are gone.
        QTest::newRow("1.0 header alone") << asPublisher1(pages).left(16) << int(Generation::Publisher1);
    }
    void detection()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, generation);
        // The result goes on unchecked, because the plain text row is no compound file and must
        // still get an answer.
        const auto compound = CompoundFileReader::open(file);
        QCOMPARE(int(detectVersion(documentBytes(file, compound)).generation), generation);
    }
};

// No GUI application is needed: picture bytes are compared, never drawn.
QTEST_GUILESS_MAIN(TestReaderContract)
#include "test_reader_contract.moc"
