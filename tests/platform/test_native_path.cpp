// Names as the file system has them: bytes that are not UTF-8 go through
// unchanged and are shown without loss.
#include "platform/native_path.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace glintmark;

// The table gives chosen byte sequences with their shown form, the random run looks for bytes
// nobody thought of, and the last test uses such names on a real disk.
class TestNativePath : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesGoThroughUnchanged_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9.pub") << QStringLiteral("café.pub");
        // E9 opens a three-byte sequence in UTF-8, but a full stop follows, so the byte stands
        // alone and is shown as the four characters \xE9.
        QTest::newRow("Latin-1") << QByteArray("caf\xE9.pub") << QStringLiteral("caf\\xE9.pub");
        QTest::newRow("a sequence cut short") << QByteArray("a\xE2\x82.pub") << QStringLiteral("a\\xE2\\x82.pub");
        // A lax decoder would read C0 AF as a slash and so turn one name into a folder and a file.
        QTest::newRow("an overlong slash") << QByteArray("a\xC0\xAF") << QStringLiteral("a\\xC0\\xAF");
        // These three bytes would decode to U+DCE9, half of a surrogate pair, which UTF-8 does not
        // allow.
        QTest::newRow("a surrogate in UTF-8") << QByteArray("a\xED\xB3\xA9") << QStringLiteral("a\\xED\\xB3\\xA9");
        // This would be U+110000, one past the last code point.
        QTest::newRow("outside Unicode") << QByteArray("\xF4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80");
        // U+1F4F7 is valid, and a QString holds it as two code units that must stay together.
        QTest::newRow("beyond the plane") << QByteArray("\xF0\x9F\x93\xB7.pub") << QStringLiteral("📷.pub");
    }
    void namesGoThroughUnchanged()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        const QString path = pathFromNative(name);
        QCOMPARE(nativePath(path), name);
        QCOMPARE(shownPath(path), shown);
    }

    void anyBytesGoThroughUnchanged()
    {
        // The fixed seed gives the same names on each run, so a failure can be repeated.
        QRandomGenerator random(7);
        for (int i = 0; i < 2000; ++i) {
            // Names are 1 to 12 bytes long and their bytes run from 1 to 255, because a zero byte
            // cannot be part of a file name.
            QByteArray name(1 + int(random.bounded(12)), '\0');
            for (char& c : name)
                c = char(1 + random.bounded(255));
            QCOMPARE(nativePath(pathFromNative(name)), name);
        }
    }

    void filesOfSuchNamesAreFound()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + "/\xE9t\xE9";
        const QString path = pathFromNative(folder + "/caf\xE9.pub");
        QVERIFY(makeFolders(pathFromNative(folder)));
        QCOMPARE(pathKind(pathFromNative(folder)), PathKind::Folder);
        // The raw bytes go straight to the system here. That this opens at all shows that
        // makeFolders made the folder under exactly those bytes.
        FILE* f = std::fopen((folder + "/caf\xE9.pub").constData(), "wb");
        QVERIFY(f);
        std::fputs("four", f);
        std::fclose(f);
        QCOMPARE(pathKind(path), PathKind::File);
        QCOMPARE(fileSize(path), 4);
        QFile file;
        QVERIFY(openForReading(file, path));
        QCOMPARE(file.readAll(), QByteArray("four"));
    }
};

QTEST_APPLESS_MAIN(TestNativePath)
#include "test_native_path.moc"
