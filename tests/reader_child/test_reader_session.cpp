// A reader whose image plugins are missing refuses every document with the
// reason instead of reading it and losing its pictures one by one. Large
// pictures are decoded into sealed memory files, and a picture placed again
// goes as the same file.
#include "publisher_document.h"
#include "reader_child/image_formats.h"
#include "reader_child/memory_file_pixels.h"
#include "reader_child/reader_child.h"

#include "protocol/reader_protocol.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

using namespace glintmark;
using namespace glintmark::protocol;
using namespace glintmark::reader;

namespace {

// The reply's status and, for an error, its number and text.
struct Answer {
    // 255 is neither success nor error, so a reply too short to hold a status cannot pass for
    // either.
    quint8 status = 255;
    qint32 number = 0;
    QString text;
};

// Puts one request to the session directly, with no child process. Number and text are read only
// when the status is 1; for other replies they keep their defaults.
Answer answerOf(ReaderSession& session, const protocol::MessageWriter& request)
{
    bool quit = false;
    const ChildReply reply = session.answer(request.payload(), quit);
    // The reply is a whole frame, and the reader expects what follows the four length bytes.
    const QByteArray payload = reply.bytes.mid(4);
    protocol::MessageReader in(payload);
    Answer a;
    in.u8(a.status);
    if (a.status == 1) {
        in.i32(a.number);
        in.text(a.text);
    }
    return a;
}

QByteArray jpegOf(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(200, x % 256, y % 256));
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    QImageWriter(&jpeg, "jpeg").write(picture);
    return jpeg.data();
}

// A document of JPEGs, one shape for each, side by side.
QString writeJpegDocument(const QTemporaryDir& dir, const QList<QSize>& sizes = {QSize(32, 24)})
{
    pubwriter::DocumentDescription d;
    pubwriter::PageDescription page;
    for (int i = 0; i < sizes.size(); ++i)
        page.shapes.append(pubwriter::ShapeDescription::pictureAt({pubwriter::PictureFormat::Jpeg, jpegOf(sizes[i])},
                                                                  {1 + 2.5 * i, 1, 2, 1.5}));
    d.pages = {page};
    d.storeRepeatedPicturesOnce = true;
    const QString path = dir.filePath(QStringLiteral("photo.pub"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(pubwriter::writePublisherDocument(d));
    return path;
}

ChildReply copyOf(ReaderSession& session, qint32 shape)
{
    bool quit = false;
    return session.answer(protocol::MessageWriter().u8(quint8(protocol::Op::CopyShape)).i32(1).i32(shape).payload(),
                          quit);
}

} // namespace

class TestReaderSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void thisBuildHasEveryFormatItShips() { QCOMPARE(missingImageFormats(), QStringList()); }

    void missingFormatsRefuseEveryDocument_data()
    {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<int>("op");
        // The control case: the same document is accepted when nothing is missing, so a refusal in
        // the other rows comes from the list and not from the file.
        QTest::newRow("complete, open") << QStringList() << int(protocol::Op::Open);
        QTest::newRow("JPEG missing, open") << QStringList{QStringLiteral("JPEG")} << int(protocol::Op::Open);
        QTest::newRow("JPEG and GIF missing, salvage")
            << QStringList{QStringLiteral("JPEG"), QStringLiteral("GIF")} << int(protocol::Op::Salvage);
    }
    void missingFormatsRefuseEveryDocument()
    {
        QFETCH(QStringList, missing);
        QFETCH(int, op);
        QTemporaryDir dir;
        const QString path = writeJpegDocument(dir);
        ReaderSession session(ReaderLimits{}, missing);
        // The request is the operation, the path and one more byte, in that order.
        const Answer a = answerOf(session, protocol::MessageWriter().u8(quint8(op)).text(path).u8(0));
        if (missing.isEmpty()) {
            QCOMPARE(a.status, quint8(0));
            // A good reply has no error number or text to look at.
            return;
        }
        QCOMPARE(a.status, quint8(1));
        QCOMPARE(a.number, error_number::cannotCreateObject);
        // The message must name the file and list the formats together, for example "JPEG, GIF
        // pictures".
        QVERIFY2(a.text.contains(path)
                     && a.text.contains(missing.join(QStringLiteral(", ")) + QStringLiteral(" pictures")),
                 qPrintable(a.text));
    }

    // A large picture is decoded into a memory file sealed against any
    // change, which goes to the program as it is; placed again, it goes as
    // the same file. A small one travels in the reply. The pixels are those
    // a reader without memory files draws.
    void largePicturesTravelInTheirOwnSealedMemoryFiles()
    {
#ifndef Q_OS_LINUX
        QSKIP("memory files are Linux's");
#endif
        QTemporaryDir dir;
        const QSize large(400, 300);                                                // 480,000 bytes of pixels
        const QString path = writeJpegDocument(dir, {large, large, QSize(32, 24)}); // the same JPEG twice
        ReaderSession session(ReaderLimits{}, {}, true), plain(ReaderLimits{}, {}, false);
        for (ReaderSession* s : {&session, &plain})
            QCOMPARE(answerOf(*s, protocol::MessageWriter().u8(quint8(protocol::Op::Open)).text(path).u8(0)).status,
                     quint8(0));
        const ChildReply first = copyOf(session, 1), again = copyOf(session, 2), small = copyOf(session, 3);
        const int file = sealedMemoryFileOf(first.pixels);
        QVERIFY(file >= 0);
        const int seals = ::fcntl(file, F_GET_SEALS);
        QVERIFY(seals >= 0 && (seals & F_SEAL_WRITE) && (seals & F_SEAL_SHRINK) && (seals & F_SEAL_GROW));
        QCOMPARE(sealedMemoryFileOf(again.pixels), file);
        QCOMPARE(sealedMemoryFileOf(small.pixels), -1);
        QVERIFY(!small.pixels.isNull());
        const ChildReply drawnAlone = copyOf(plain, 1);
        QCOMPARE(sealedMemoryFileOf(drawnAlone.pixels), -1);
        QCOMPARE(first.pixels.size(), large);
        QCOMPARE(first.pixels, drawnAlone.pixels);
        QCOMPARE(first.bytes, drawnAlone.bytes);
    }
};

QTEST_GUILESS_MAIN(TestReaderSession)
#include "test_reader_session.moc"
