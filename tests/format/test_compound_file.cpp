// The compound-file reader against the project's writer: small streams (the
// mini stream), large ones (more FAT sectors than the header lists), nested
// storages, and damage.
#include "compound_file.h"
#include "format/container/compound_file_reader.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace glintmark;

class TestCompoundFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip()
    {
        QByteArray big(9 << 20, '\0'); // past what the header's 109 FAT sectors describe
        QRandomGenerator rng(3);
        for (auto& c : big)
            c = char(rng.bounded(256));
        pubwriter::CompoundFile file;
        file.addStream(QStringLiteral("Contents"), QByteArray("small stream"));
        file.addStream(QStringLiteral("Escher/EscherStm"), QByteArray(5000, 'e'));
        file.addStream(QStringLiteral("Escher/EscherDelayStm"), big);
        file.addStream(QStringLiteral("Quill/QuillSub/CONTENTS"), QByteArray(100, 'q'));
        const QByteArray bytes = file.serialize();
        const auto reader = format::CompoundFileReader::open(bytes);
        QVERIFY(reader);
        QCOMPARE(reader->stream(QStringLiteral("Contents")), QByteArray("small stream"));
        QCOMPARE(reader->stream(QStringLiteral("Escher/EscherStm")), QByteArray(5000, 'e'));
        QCOMPARE(reader->stream(QStringLiteral("Escher/EscherDelayStm")), big);
        QCOMPARE(reader->stream(QStringLiteral("quill/quillsub/contents")), QByteArray(100, 'q'));
        QVERIFY(reader->stream(QStringLiteral("Escher")).isEmpty()); // a storage is not a stream
        QVERIFY(reader->stream(QStringLiteral("Missing")).isEmpty());
    }

    void damage()
    {
        pubwriter::CompoundFile file;
        file.addStream(QStringLiteral("Contents"), QByteArray(3000, 'c'));
        file.addStream(QStringLiteral("Big"), QByteArray(20000, 'b'));
        const QByteArray bytes = file.serialize();
        QVERIFY(!format::CompoundFileReader::open(bytes.left(300)));
        QVERIFY(!format::CompoundFileReader::open(QByteArray(4096, '\0')));
        // A chain that loops back on itself is damage: the stream gives the
        // sectors before the loop once, not its first sectors over and over.
        QByteArray looped = bytes;
        const qsizetype fat = (qFromLittleEndian<quint32>(bytes.constData() + 0x4C) + 1) * 512;
        const qsizetype firstBig = bytes.indexOf(QByteArray(512, 'b')) / 512 - 1;
        QVERIFY(firstBig >= 0);
        qToLittleEndian(quint32(firstBig), looped.data() + fat + (firstBig + 1) * 4); // the second sector leads back
        const auto r = format::CompoundFileReader::open(looped);
        QVERIFY(r);
        QCOMPARE(r->stream(QStringLiteral("Big")), QByteArray(1024, 'b'));
        QVERIFY(r->incomplete());
        QCOMPARE(r->stream(QStringLiteral("Contents")), QByteArray(3000, 'c'));
        // A whole file is whole; one cut after its tables says that streams are missing.
        QVERIFY(!format::CompoundFileReader::open(bytes)->incomplete());
        const auto cut = format::CompoundFileReader::open(bytes.left(bytes.size() - 600));
        QVERIFY(!cut || cut->incomplete());
        // A cut file gives what lies before the cut, and says it is not whole.
        for (qsizetype cut : {qsizetype(600), bytes.size() / 2, bytes.size() - 600}) {
            if (const auto r = format::CompoundFileReader::open(bytes.left(cut))) {
                const QByteArray got = r->stream(QStringLiteral("Big"));
                QVERIFY(QByteArray(20000, 'b').startsWith(got));
                QVERIFY(got.size() == 20000 || r->incomplete());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestCompoundFile)
#include "test_compound_file.moc"
