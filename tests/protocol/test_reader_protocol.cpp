// The messages between the program and its reader child: every frame says
// its own length, values round-trip, and a short or lying message is refused.

#include "protocol/document_outline.h"
#include "protocol/reader_protocol.h"

#include <QtEndian>
#include <QtTest>

using namespace glintmark;
using namespace glintmark::protocol;

namespace {

// Takes the first four bytes as the length, so the frame must hold at least those four.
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
        // A text starts with a four-byte length, and here there are two bytes.
        QTest::newRow("half a number") << QByteArray("\x01\x02", 2);
        QTest::newRow("text longer than the message") << MessageWriter().i32(1000).payload() + "abc";
        // Four bytes do follow, so a check that asks only whether the length is greater than what
        // is left would let -4 through.
        QTest::newRow("negative text length") << MessageWriter().i32(-4).payload() + "abcd";
    }
    void shortOrLyingMessagesAreRefused()
    {
        QFETCH(QByteArray, payload);
        MessageReader in(payload);
        QString text;
        QVERIFY(!in.text(text));
        // A refused text leaves nothing half read in the caller's string.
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
        // Byte 4 is the first after the length and holds the status: 0 for a good reply, 1 for an
        // error.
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
        const std::optional<PictureHeader> read = PictureHeader::read(header);
        QVERIFY(read);
        QCOMPARE(read->kind, PictureHeader::Kind::Transparent);
        QCOMPARE(read->width, 3);
        QCOMPARE(read->height, 2);
        QCOMPARE(qsizetype(read->originBytes), header.size() - 18);
        QVERIFY(read->consistent());
        const QByteArray after = header.mid(18);
        MessageReader in(after);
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
        QVERIFY(back == origin); // and nothing else was left behind
        QCOMPARE(PictureHeader::read(pictureReplyHeader(1, 1, false, {}))->kind, PictureHeader::Kind::Opaque);
    }

    void pictureHeadersRoundTrip_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("pixelBytes");
        QTest::newRow("opaque") << int(PictureHeader::Kind::Opaque) << 5 * 7 * 4;
        QTest::newRow("transparent") << int(PictureHeader::Kind::Transparent) << 5 * 7 * 4;
        QTest::newRow("stored only") << int(PictureHeader::Kind::StoredOnly) << 0;
        QTest::newRow("opaque, shared") << int(PictureHeader::Kind::OpaqueShared) << 0;
        QTest::newRow("transparent, shared") << int(PictureHeader::Kind::TransparentShared) << 0;
    }
    void pictureHeadersRoundTrip()
    {
        QFETCH(int, kind);
        QFETCH(int, pixelBytes);
        PictureHeader header;
        header.kind = PictureHeader::Kind(kind);
        header.width = 5;
        header.height = 7;
        header.originBytes = 40;
        header.frameLength = quint32(14 + 40 + pixelBytes);
        const QByteArray bytes = header.write();
        QCOMPARE(bytes.size(), PictureHeader::bytes);
        QCOMPARE(header.pixelBytesFollowing(), qint64(pixelBytes));
        QVERIFY(header.consistent());
        QCOMPARE(PictureHeader::read(bytes), header);
        QVERIFY(!PictureHeader::read(bytes.left(17))); // not all there yet
    }

    void otherAnswersAreNoPictureHeaders_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray unknownKind = pictureReplyHeader(1, 1, false, {});
        unknownKind[5] = 7;
        QTest::newRow("a kind unknown") << unknownKind;
        QTest::newRow("an ok answer") << okReply(MessageWriter().i32(1).i32(2).i32(3).i32(4).i32(5));
        QTest::newRow("an error") << errorReply({error_number::invalidFileFormat, QStringLiteral("a damaged one")});
    }
    void otherAnswersAreNoPictureHeaders()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(bytes.size() >= PictureHeader::bytes);
        QVERIFY(!PictureHeader::read(bytes));
    }

    // Pixels sent in shared memory leave the frame, and the kind says so;
    // the origin stays as it was.
    void sharedPixelsLeaveTheFrame()
    {
        PictureOrigin origin;
        origin.shapeName = QStringLiteral("Picture 1");
        const QByteArray inFrame = pictureReplyHeader(4, 3, true, origin);
        const QByteArray shared = withPixelsShared(inFrame);
        QCOMPARE(frameLength(shared), frameLength(inFrame) - 4 * 3 * 4);
        QCOMPARE(PictureHeader::read(shared)->kind, PictureHeader::Kind::TransparentShared);
        QVERIFY(PictureHeader::read(shared)->consistent());
        QCOMPARE(shared.mid(18), inFrame.mid(18));
    }

    // The largest picture the limits allow, with a stored file beside it, fits in one reply.
    void aReplyMayHoldTheLargestPictureAllowed()
    {
        constexpr qint64 maxPixels = 200'000'000;
        PictureOrigin origin;
        origin.original = QByteArray(4 << 20, 'j');
        const QByteArray header = pictureReplyHeader(20'000, int(maxPixels / 20'000), true, origin);
        QVERIFY(quint64(frameLength(header)) <= maxReplyBytes(maxPixels));
        QVERIFY(quint64(frameLength(header)) >= quint64(maxPixels) * 4);
    }

    void outlinesRoundTrip()
    {
        const DocumentOutline outline({{{true, false, 0}, {false, true, 2}}, {}, {{true, true, 1}}}, 3,
                                      QStringLiteral("\"a.pub\" is damaged: зад"));
        MessageWriter out;
        outline.write(out);
        const std::optional<DocumentOutline> back = DocumentOutline::read(out.payload());
        QVERIFY(back);
        QVERIFY(*back == outline);
        QCOMPARE(back->pageCount(), 3);
        QCOMPARE(back->shapeCount(2), 0);
        QCOMPARE(back->shape(1, 2)->inlinePictures, 2);
        QVERIFY(back->shape(3, 1)->textFrame && back->shape(3, 1)->picture);
        QVERIFY(!back->shape(4, 1) && !back->shapeCount(0));
        QCOMPARE(back->scratchPictures(), 3);
        QCOMPARE(back->damage(), outline.damage());
        // Cut short, or with more after it, it is no outline.
        QVERIFY(!DocumentOutline::read(out.payload().chopped(1)));
        QVERIFY(!DocumentOutline::read(out.payload() + '\0'));
        QVERIFY(!DocumentOutline::read(MessageWriter().i32(-1).payload()));
    }
};

QTEST_GUILESS_MAIN(TestReaderProtocol)
#include "test_reader_protocol.moc"
