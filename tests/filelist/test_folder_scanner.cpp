// The folder walk over real temporary trees.
#include "filelist/folder_scanner.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace glintmark;
using namespace glintmark::testing;

namespace {

// Makes an empty file. QVERIFY returns from the function it stands in, so a failure here is
// recorded and ends touch(), but not at once the test that called it.
void touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// Cuts root.size() characters off the front without comparing them, so each folder must begin with
// root. If root ends in a separator, root itself becomes an empty string and a folder below it
// reads like B/D/.
QStringList relative(const QStringList& folders, const QString& root)
{
    QStringList out;
    for (QString f : folders)
        out.append(f.remove(0, root.size()));
    return out;
}

} // namespace

class TestFolderScanner : public QObject {
    Q_OBJECT
    NativeFileAttributes attributes;
    // Qt Test runs all test functions on one object, so yields and reports add up from one test to
    // the next; a check for no reports also covers the tests before it.
    FakeEventLoop loop;
    RecordingReporter reporter;

private Q_SLOTS:
    void breadthFirstLevelByLevel()
    {
        QTemporaryDir tmp;
        QDir root(tmp.path());
        QVERIFY(root.mkpath("A/B/D") && root.mkpath("A/C"));
        FolderScanner scanner(attributes, loop, reporter);
        const QString start = root.filePath("A") + QLatin1Char('/');
        QStringList folders{start};
        // The list is both input and output: it starts with the folders to walk, and the
        // subfolders found are added behind them.
        scanner.addSubfolders(folders, true);
        QStringList rel = relative(folders, start);
        QCOMPARE(rel.first(), QString());
        QCOMPARE(rel.last(), QStringLiteral("B/D/"));
        // B and C are on the same level, so either may come first; what matters is that both come
        // before D, one level further down. With the start folder that makes four entries.
        QVERIFY(rel.mid(1, 2).contains("B/") && rel.mid(1, 2).contains("C/"));
        QCOMPARE(rel.size(), 4);
        QVERIFY(loop.yields > 0); // the window stays live during a walk
        QVERIFY(reporter.reports.isEmpty());

        QStringList flat{root.filePath("A/C") + QLatin1Char('/')};
        scanner.addSubfolders(flat, true);
        QCOMPARE(flat.size(), 1); // no subfolders: unchanged
    }

    void namesAndLinks()
    {
        QTemporaryDir tmp;
        QDir root(tmp.path());
        QVERIFY(root.mkpath("tree/Фото") && root.mkpath("tree/写真") && root.mkpath("tree/.hidden"));
        // Control characters and question marks are allowed in names on Unix file systems, so
        // these folders really exist and it is the scanner that must leave them out.
        QVERIFY(root.mkpath(QStringLiteral("tree/bad\x01name")));
        QVERIFY(root.mkpath("tree/what?"));
        QVERIFY(QFile::link(root.filePath("tree"), root.filePath("tree/loop"))); // a link loop
        touch(root.filePath("tree/Фото/a.pub"));
        FolderScanner scanner(attributes, loop, reporter);
        const QStringList files = scanner.filesUnder(root.filePath("tree"), QStringLiteral("*.pub"));
        // The file is listed once, although the link would also lead to it by a second path.
        QCOMPARE(files, QStringList{root.filePath("tree/Фото/a.pub")});
        QStringList folders{root.filePath("tree") + QLatin1Char('/')};
        scanner.addSubfolders(folders, true);
        const QStringList rel = relative(folders, root.filePath("tree") + QLatin1Char('/'));
        QVERIFY(rel.contains(QStringLiteral("Фото/"))); // names outside Windows-1252 are walked
        QVERIFY(rel.contains(QStringLiteral("写真/")));
        QVERIFY(rel.contains(QStringLiteral(".hidden/"))); // only hidden: walked
        QVERIFY(!rel.contains(QStringLiteral("bad\x01name/")));
        QVERIFY(!rel.contains(QStringLiteral("what?/")));
        // The start folder and the three good subfolders make four, and the link itself could add
        // one more. Following it round would add the whole set again on each turn and pass the
        // limit.
        QVERIFY(rel.size() < 8); // the loop is not followed round
    }

    void unreadableFolderIsLeftOut()
    {
        // Root can read a folder whatever its permissions say, so the locked folder would be
        // listed and the test would fail for no fault of the scanner.
        if (::geteuid() == 0)
            QSKIP("Permissions do not hold for root");
        QTemporaryDir tmp;
        QDir root(tmp.path());
        QVERIFY(root.mkpath("t/locked/inner") && root.mkpath("t/open"));
        // Without the read permission the folder cannot be listed, and without the execute
        // permission nothing inside it can be reached.
        QFile::setPermissions(root.filePath("t/locked"), QFileDevice::WriteOwner);
        FolderScanner scanner(attributes, loop, reporter);
        QStringList folders{root.filePath("t") + QLatin1Char('/')};
        scanner.addSubfolders(folders, true);
        // The permissions are put back before the checks, because a failed QVERIFY returns at once
        // and the temporary folder could then not be fully removed.
        QFile::setPermissions(root.filePath("t/locked"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The locked folder itself is missing from the result, not only what lies inside it, and
        // no error is reported for it.
        QVERIFY(!folders.contains(root.filePath("t/locked/")));
        QVERIFY(folders.contains(root.filePath("t/open/")));
        QVERIFY(reporter.reports.isEmpty());
    }

    void listFilesByPattern()
    {
        QTemporaryDir tmp;
        QDir root(tmp.path());
        for (int i = 0; i < 120; ++i)
            touch(root.filePath(QStringLiteral("doc%1.PUB").arg(i)));
        touch(root.filePath("notes.txt"));
        // A folder whose name fits the pattern. It must not be counted, so *.* gives the 120
        // documents and notes.txt, 121 in all.
        QVERIFY(root.mkpath("folder.pub"));
        FolderScanner scanner(attributes, loop, reporter);
        QCOMPARE(scanner.listFiles(tmp.path(), QStringLiteral("*.pub")).size(), 120);
        QCOMPARE(scanner.listFiles(tmp.path(), QStringLiteral("*.*")).size(), 121); // never folders
        QVERIFY(scanner.listFiles(tmp.path() + QStringLiteral("/folder.pub"), QStringLiteral("*.*")).isEmpty());
    }

    // Files and subfolders come as a person reads the folder: numbers by
    // their value, letters without regard to case.
    void namesInReadingOrder()
    {
        QTemporaryDir tmp;
        QDir root(tmp.path());
        for (const char* name : {"144-b.pub", "060-a.pub", "099-c.pub", "page10.pub", "Page2.pub", "page1.pub"})
            touch(root.filePath(QLatin1String(name)));
        for (const char* name : {"vol 10", "vol 9", "Vol 1"})
            QVERIFY(root.mkpath(QLatin1String(name)));
        FolderScanner scanner(attributes, loop, reporter);
        // Comparing character by character would put page10 before Page2, and Page2 before both
        // lower-case names. By value, 1, 2 and 10 follow each other.
        QCOMPARE(scanner.listFiles(tmp.path(), QStringLiteral("*.pub")),
                 (QStringList{"060-a.pub", "099-c.pub", "144-b.pub", "page1.pub", "Page2.pub", "page10.pub"}));
        QStringList folders{root.path() + QLatin1Char('/')};
        scanner.addSubfolders(folders, false);
        // The first entry is the start folder, which is left out of the comparison.
        QCOMPARE(relative(folders.mid(1), root.path() + QLatin1Char('/')),
                 (QStringList{"Vol 1/", "vol 9/", "vol 10/"}));
    }

    void wildcards_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("ext any case") << "News.PUB"
                                      << "*.pub" << true;
        // The pattern has to cover the whole name, so the extra letter at the end is enough to
        // fail.
        QTest::newRow("other ext") << "news.pubx"
                                   << "*.pub" << false;
        // The pattern *.* takes any name, even one without a dot, as Windows does.
        QTest::newRow("all") << "noext"
                             << "*.*" << true;
        QTest::newRow("question") << "a1.pub"
                                  << "a?.pub" << true;
        // The star stands for as many characters as are needed, here ort-20, so that the rest can
        // match 24.pub.
        QTest::newRow("star middle") << "report-2024.pub"
                                     << "rep*24.pub" << true;
        QTest::newRow("no match") << "x.doc"
                                  << "*.pub" << false;
    }
    void wildcards()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(matchesWildcard(name, pattern), matches);
    }

    void oddCharacters()
    {
        // Odd are control characters, both those below the space, such as 0x1f, and the later
        // range that holds 0x85, and the question mark. Letters of other scripts are not, and an
        // empty name has none. The folder walk leaves out folders with such names.
        QVERIFY(hasOddCharacters(QStringLiteral("a\x1f")));
        QVERIFY(hasOddCharacters(QString(QChar(0x85))));
        QVERIFY(hasOddCharacters(QStringLiteral("why?")));
        QVERIFY(!hasOddCharacters(QStringLiteral("Фото")));
        QVERIFY(!hasOddCharacters(QString()));
    }
};

// Starts only a core application, so these tests run without a display.
QTEST_GUILESS_MAIN(TestFolderScanner)
#include "test_folder_scanner.moc"
