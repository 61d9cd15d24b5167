// The messages between the program and its reader child: every frame says
// its own length, values round-trip, and a short or lying message is refused.

#include "protocol/reader_protocol.h"

#include <QtEndian>
#include <QtTest>

using namespace glintmark;
using namespace glintmark::reader::protocol;

namespace {

quint32 frameLength(const QByteArray& frame)
{
    return qFromLittleEndian<quint32>(frame.constData());
}

} // namespace

class TestReaderProtocol : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesRoundTrip()
    {
        const QString text = QStringLiteral("Å page — 頁 \U0001F600");
        const QByteArray frame = MessageWriter().u8(7).i32(-123456).text(text).framed();
        QCOMPARE(frameLength(frame), quint32(frame.size() - 4));
        const QByteArray payload = frame.mid(4);
        MessageReader in(payload);
        quint8 op = 0;
        qint32 number = 0;
        QString got;
        QVERIFY(in.u8(op) && in.i32(number) && in.text(got));
        QCOMPARE(op, quint8(7));
        QCOMPARE(number, -123456);
        QCOMPARE(got, text);
        QVERIFY(in.atEnd());
    }

    void shortOrLyingMessagesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("half a number") << QByteArray("\x01\x02", 2);
        QTest::newRow("text longer than the message") << MessageWriter().i32(1000).payload() + "abc";
        QTest::newRow("negative text length") << MessageWriter().i32(-4).payload() + "abcd";
    }
    void shortOrLyingMessagesAreRefused()
    {
        QFETCH(QByteArray, payload);
        MessageReader in(payload);
        QString text;
        QVERIFY(!in.text(text));
        QVERIFY(text.isEmpty());
    }

    void noPictureIsAnAnswerOfItsOwn_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("noPicture");
        QTest::newRow("as written") << MessageWriter().noPicture().payload() << true;
        QTest::newRow("a picture kind") << QByteArray("\x01", 1) << false;
        QTest::newRow("with more after it") << QByteArray("\x00\x00", 2) << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }
    void noPictureIsAnAnswerOfItsOwn()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, noPicture);
        QCOMPARE(MessageReader(payload).noPicture(), noPicture);
    }

    void repliesSayWhetherTheyAreErrors()
    {
        const QByteArray ok = okReply(MessageWriter().i32(3));
        QCOMPARE(frameLength(ok), quint32(ok.size() - 4));
        QCOMPARE(ok.at(4), char(0));

        const QByteArray error = errorReply({error_number::invalidFileFormat, QStringLiteral("damaged")});
        QCOMPARE(frameLength(error), quint32(error.size() - 4));
        const QByteArray payload = error.mid(4);
        MessageReader in(payload);
        quint8 status = 0;
        qint32 number = 0;
        QString description;
        QVERIFY(in.u8(status) && in.i32(number) && in.text(description) && in.atEnd());
        QCOMPARE(status, quint8(1));
        QCOMPARE(number, error_number::invalidFileFormat);
        QCOMPARE(description, QStringLiteral("damaged"));
    }

    void aPictureHeaderCountsItsOriginAndThePixelsThatFollow()
    {
        PictureOrigin origin;
        origin.storedFormat = QStringLiteral("JPEG");
        origin.originalExtension = QStringLiteral("jpg");
        origin.original = QByteArray("\xFF\xD8 stored", 9);
        origin.storedDigest = QByteArray(32, 'd');
        origin.look = QStringLiteral("2x1.5 crop 0.1 0 0 0");
        origin.role = QStringLiteral("picture fill");
        origin.pagePoints = QRectF(72, 36.5, 144, 108.25);
        origin.crop = QMarginsF(0.125, 0, -0.5, 0.25); // Publisher's crops are 16.16 fractions
        origin.insertedName = QStringLiteral("C:\\Pictures\\зад.png");
        origin.insertedFromWeb = true;
        origin.linked = true;
        origin.linkedFile = QStringLiteral("/tmp/зад.png");
        origin.altText = QStringLiteral("A logo");
        origin.shapeName = QStringLiteral("Picture 3");
        origin.backdrop = 0xFF1F3864;
        origin.scratchArea = true;
        const QByteArray header = pictureReplyHeader(3, 2, true, origin);
        // picture status, kind, width, height, origin length, the origin, then 3 x 2 pixels of 4 bytes not yet sent
        QCOMPARE(frameLength(header), quint32(header.size() - 4 + 3 * 2 * 4));
        const QByteArray payload = header.mid(4);
        MessageReader in(payload);
        quint8 status = 9, kind = 0;
        qint32 width = 0, height = 0, originBytes = 0;
        QVERIFY(in.u8(status) && in.u8(kind) && in.i32(width) && in.i32(height) && in.i32(originBytes));
        QCOMPARE(status, pictureStatus);
        QCOMPARE(kind, transparentPixelsKind);
        QCOMPARE(width, 3);
        QCOMPARE(height, 2);
        QCOMPARE(qsizetype(originBytes), header.size() - pictureHeaderBytes);
        PictureOrigin back;
        QVERIFY(in.origin(back) && in.atEnd());
        QCOMPARE(back.storedFormat, origin.storedFormat);
        QCOMPARE(back.originalExtension, origin.originalExtension);
        QCOMPARE(back.original, origin.original);
        QCOMPARE(back.storedDigest, origin.storedDigest);
        QCOMPARE(back.look, origin.look);
        QCOMPARE(back.role, origin.role);
        QCOMPARE(back.pagePoints, origin.pagePoints);
        QCOMPARE(back.crop, origin.crop);
        QCOMPARE(back.insertedName, origin.insertedName);
        QCOMPARE(back.insertedFromWeb, origin.insertedFromWeb);
        QCOMPARE(back.linked, origin.linked);
        QCOMPARE(back.linkedFile, origin.linkedFile);
        QCOMPARE(back.altText, origin.altText);
        QCOMPARE(back.shapeName, origin.shapeName);
        QCOMPARE(back.backdrop, origin.backdrop);
        QCOMPARE(back.scratchArea, origin.scratchArea);
        QCOMPARE(quint8(pictureReplyHeader(1, 1, false, {}).at(5)), opaquePixelsKind);
    }

    void aReplyMayHoldTheLargestPictureAllowed() { QVERIFY(maxReplyBytes(200'000'000) > quint64(200'000'000) * 4); }
};

QTEST_GUILESS_MAIN(TestReaderProtocol)
#include "test_reader_protocol.moc"
