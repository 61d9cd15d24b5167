// A reader whose image plugins are missing refuses every document with the
// reason instead of reading it and losing its pictures one by one.
#include "publisher_document.h"
#include "reader_child/image_formats.h"
#include "reader_child/reader_child.h"

#include "protocol/reader_protocol.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

using namespace glintmark;
using namespace glintmark::protocol;
using namespace glintmark::reader;

namespace {

// The reply's status and, for an error, its number and text.
struct Answer {
    quint8 status = 255;
    qint32 number = 0;
    QString text;
};

Answer answerOf(ReaderSession& session, const protocol::MessageWriter& request)
{
    bool quit = false;
    const ChildReply reply = session.answer(request.payload(), quit);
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

QString writeJpegDocument(const QTemporaryDir& dir)
{
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(qRgb(200, 40, 40));
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    QImageWriter(&jpeg, "jpeg").write(picture);
    pubwriter::DocumentDescription d;
    d.pages = {pubwriter::PageDescription(
        {pubwriter::ShapeDescription::pictureAt({pubwriter::PictureFormat::Jpeg, jpeg.data()}, {1, 1, 2, 1.5})})};
    const QString path = dir.filePath(QStringLiteral("photo.pub"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(pubwriter::writePublisherDocument(d));
    return path;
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
        const Answer a = answerOf(session, protocol::MessageWriter().u8(quint8(op)).text(path).u8(0));
        if (missing.isEmpty()) {
            QCOMPARE(a.status, quint8(0));
            return;
        }
        QCOMPARE(a.status, quint8(1));
        QCOMPARE(a.number, error_number::cannotCreateObject);
        QVERIFY2(a.text.contains(path)
                     && a.text.contains(missing.join(QStringLiteral(", ")) + QStringLiteral(" pictures")),
                 qPrintable(a.text));
    }
};

QTEST_GUILESS_MAIN(TestReaderSession)
#include "test_reader_session.moc"
