// Files written by the workers take their names in groups after one flush
// of the disk for each group: every file arrives whole under its own name, a failure says
// so for that file alone, and no temporary file is left behind.
#include "picture_files/background_writer.h"
#include "picture_files/whole_file.h"
#include "platform/sha256.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <future>
#include <limits>

using namespace glintmark;

namespace {

// The callback's answer decides the outcome: a short write counts as a failure, not as a smaller
// file.
Status writeText(const QString& name, const QByteArray& text)
{
    return writeWholeFile(name, [&](QIODevice& file) { return file.write(text) == text.size(); });
}

// A file that cannot be opened reads as empty, so the tests compare with text that is not empty.
QByteArray contentOf(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestWholeFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Four workers share 300 small writes, so that many finish close together and take their names
    // in groups.
    void manyFilesFromTheWorkersArriveWhole()
    {
        QTemporaryDir dir;
        std::vector<std::shared_future<Status>> written;
        {
            BackgroundWriter background(4, qint64(1) << 20);
            // The lambda takes i by value, as the loop has moved on by the time a worker runs it.
            // The contents differ from file to file, p-3.txt holding 21, so bytes that landed
            // under another file's name would be noticed.
            for (int i = 0; i < 300; ++i)
                written.push_back(background.submit(1000, [&dir, i] {
                    return writeText(dir.filePath(QStringLiteral("p-%1.txt").arg(i)), QByteArray::number(i * 7));
                }));
        }
        for (int i = 0; i < 300; ++i) {
            // Each future carries the status of its own file, which is how a failure can be told
            // from its neighbours' success.
            QVERIFY(written[size_t(i)].get());
            QCOMPARE(contentOf(dir.filePath(QStringLiteral("p-%1.txt").arg(i))), QByteArray::number(i * 7));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 300); // nothing else left
    }

    // Files handed over together wait for the disk together, with a flush
    // of their file system; while other programs have much more left to
    // write than they, each waits for itself alone.
    void filesOfOneGroupShareTheirWaitForTheDisk_data()
    {
        QTest::addColumn<qint64>("othersAllowance");
        QTest::addColumn<bool>("together");
        QTest::newRow("others write little") << std::numeric_limits<qint64>::max() / 2 << true;
        QTest::newRow("others write much") << std::numeric_limits<qint64>::min() / 2 << false;
    }
    void filesOfOneGroupShareTheirWaitForTheDisk()
    {
        QFETCH(qint64, othersAllowance);
        QFETCH(bool, together);
        if (!GroupCommit::available())
            QSKIP("files are flushed one by one on this system");
        QTemporaryDir dir;
        constexpr int files = 100;
        std::atomic<int> named{0}, failed{0};
        GroupCommit commit(othersAllowance);
        for (int i = 0; i < files; ++i) {
            GroupedWrites group(commit);
            const Status written = writeText(dir.filePath(QStringLiteral("g-%1.txt").arg(i)), QByteArray::number(i));
            group.finish(written, [&](const Status& status) { ++(status ? named : failed); });
        }
        commit.hurry();
        QTRY_COMPARE(named + failed, files);
        QCOMPARE(failed.load(), 0);
        QCOMPARE(contentOf(dir.filePath(QStringLiteral("g-%1.txt").arg(files - 1))), QByteArray::number(files - 1));
        const size_t waits = commit.diskWaits();
        QVERIFY2(together ? waits > 0 && waits <= size_t(files) / 4 : waits == size_t(files),
                 qPrintable(QStringLiteral("%1 waits for %2 files").arg(waits).arg(files)));
    }

    // A file waited for is named as soon as it is written, even when the
    // waiter's first hurry went to another file's group while it was still
    // being written: the groups here would otherwise wait an hour.
    void aFileWaitedForIsNamedOnceWritten()
    {
        if (!GroupCommit::available())
            QSKIP("files are named one by one on this system");
        QTemporaryDir dir;
        BackgroundWriter background(2, qint64(1) << 20, std::chrono::hours(1));
        const QString early = dir.filePath(QStringLiteral("early.txt")),
                      late = dir.filePath(QStringLiteral("late.txt"));
        const std::shared_future<Status> first = background.submit(0, [&] { return writeText(early, "early"); });
        std::promise<void> gate;
        const std::shared_future<Status> second = background.submit(0, [&, held = gate.get_future().share()] {
            held.wait(); // still being written when the waiting starts
            return writeText(late, "late");
        });
        auto waited = std::async(std::launch::async, [&] { return background.waitFor(second); });
        // Should the waiting not end, the test ends all the same: asked once
        // more, the late file (written by then) is named.
        const auto unblock = qScopeGuard([&] { (void)background.waitFor(second); });
        QVERIFY(background.waitFor(first)); // the first hurry takes the early file's group
        gate.set_value();
        QCOMPARE(waited.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        QVERIFY(waited.get());
        QCOMPARE(contentOf(late), QByteArray("late"));
    }

    // While digests are kept, each file leaves the digest of what reached
    // it, on its own and from the workers, once; otherwise none.
    void writtenFilesLeaveTheirDigest()
    {
        QTemporaryDir dir;
        const QByteArray big(3 << 20, 'p'); // written in more than one piece
        keepWrittenDigests(true);
        const auto stopKeeping = qScopeGuard([] { keepWrittenDigests(false); });
        const QString alone = dir.filePath(QStringLiteral("alone.bin"));
        QVERIFY(writeText(alone, big));
        QCOMPARE(takeWrittenDigest(alone), fileSha256(alone));
        QCOMPARE(takeWrittenDigest(alone), QByteArray()); // taken once
        QCOMPARE(fileSha256(alone), sha256Of(big).toHex());
        std::vector<std::shared_future<Status>> written;
        {
            BackgroundWriter background(2, qint64(1) << 20);
            for (int i = 0; i < 20; ++i)
                written.push_back(background.submit(1000, [&dir, i] {
                    return writeText(dir.filePath(QStringLiteral("w-%1.txt").arg(i)), QByteArray::number(i * 11));
                }));
        }
        for (int i = 0; i < 20; ++i) {
            QVERIFY(written[size_t(i)].get());
            const QString name = dir.filePath(QStringLiteral("w-%1.txt").arg(i));
            QCOMPARE(takeWrittenDigest(name), sha256Of(QByteArray::number(i * 11)).toHex());
        }
        keepWrittenDigests(false);
        const QString unkept = dir.filePath(QStringLiteral("unkept.bin"));
        QVERIFY(writeText(unkept, big));
        QCOMPARE(takeWrittenDigest(unkept), QByteArray());
    }

    // The same failures, written by a worker (grouped) and on their own.
    void failuresNameTheFileAndLeaveNothing_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<int>("errorNumber");
        for (const bool grouped : {true, false}) {
            // The prefix keeps the row names apart, since each failure is listed once for either
            // route.
            const char* how = grouped ? "grouped, " : "alone, ";
            QTest::newRow(qPrintable(QString(how) + "missing folder"))
                << grouped << QStringLiteral("missing/a.txt") << false << error_number::pathNotFound;
            // The target exists already with other contents, so this row also shows that a failed
            // write leaves the earlier file in place.
            QTest::newRow(qPrintable(QString(how) + "bytes not written"))
                << grouped << QStringLiteral("kept.txt") << true << error_number::pathFileAccess;
            QTest::newRow(qPrintable(QString(how) + "name taken by a folder"))
                << grouped << QStringLiteral("folder") << false << error_number::pathNotFound;
        }
    }
    void failuresNameTheFileAndLeaveNothing()
    {
        QFETCH(bool, grouped);
        QFETCH(QString, name);
        QFETCH(bool, writeFails);
        QFETCH(int, errorNumber);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(writeText(dir.filePath(QStringLiteral("kept.txt")), "earlier"));
        const QString target = dir.filePath(name);
        auto write = [&] {
            // Some bytes are written before the callback gives its answer, so the failing row has
            // a partly filled file to clean up.
            return writeWholeFile(target, [&](QIODevice& file) {
                file.write("partial");
                return !writeFails;
            });
        };
        Status status;
        if (grouped) {
            BackgroundWriter background(1, 1 << 20);
            // Waiting on the future here gives the worker's status the same checks as the direct
            // call.
            status = background.submit(10, write).get();
        } else {
            status = write();
        }
        QVERIFY(!status);
        QCOMPARE(status.error().number, errorNumber);
        // Checked in each row, whether or not kept.txt was the target: a failure must not touch
        // its neighbours either.
        QCOMPARE(contentOf(dir.filePath(QStringLiteral("kept.txt"))), QByteArray("earlier"));
        // Folders are listed along with hidden files, so a leftover temporary file, a newly made
        // "missing" folder or a replaced "folder" would all show.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("folder"), QStringLiteral("kept.txt")}));
    }

    // Any name the file system allows can be written, up to its 255 bytes:
    // the temporary name beside it is short whatever the name's length.
    void longestNamesAreWritten_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<int>("bytes");
        for (const bool grouped : {true, false})
            for (const int bytes : {200, 249, 255})
                QTest::addRow("%s, %d bytes", grouped ? "grouped" : "alone", bytes) << grouped << bytes;
    }
    void longestNamesAreWritten()
    {
        QFETCH(bool, grouped);
        QFETCH(int, bytes);
        QTemporaryDir dir;
        // Two-byte letters, as a name in another script has them.
        const int letters = bytes - 4; // before ".jpg"
        // For 255 bytes, 251 remain before the ending: one "a" and 125 letters of two bytes each.
        // For 200, 196 remain, which is 98 letters and no "a".
        const QString name
            = QString(letters % 2, QLatin1Char('a')) + QString(letters / 2, QChar(0x00E9)) + QStringLiteral(".jpg");
        // Confirms that names are encoded as UTF-8 here; in another encoding the length under test
        // would be a different one.
        QCOMPARE(QFile::encodeName(name).size(), qsizetype(bytes));
        const QString target = dir.filePath(name);
        auto write = [&] { return writeText(target, "whole"); };
        Status status;
        if (grouped) {
            BackgroundWriter background(1, 1 << 20);
            status = background.submit(10, write).get();
        } else {
            status = write();
        }
        // The error is read only when there is one, so the message is left empty on success.
        QVERIFY2(status, status ? "" : qPrintable(status.error().description));
        QCOMPARE(contentOf(target), QByteArray("whole"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    // The new bytes arrive in another file that takes over the name, so the permissions of the old
    // one have to be carried across.
    void replacedFileKeepsItsPermissions()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("p.txt"));
        QVERIFY(writeText(name, "one"));
        // Narrowed to the owner's reading and writing, so that a file left with common default
        // permissions may be told apart.
        QVERIFY(QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner));
        BackgroundWriter background(1, 1 << 20);
        QVERIFY(background.submit(10, [&] { return writeText(name, "two"); }).get());
        QCOMPARE(contentOf(name), QByteArray("two"));
        // Qt reports the current user's rights in further bits beside the owner's, and the mask
        // leaves those out of the comparison.
        QCOMPARE(QFile::permissions(name) & 0xF000, QFile::ReadOwner | QFile::WriteOwner); // the owner's bits
    }
};

QTEST_GUILESS_MAIN(TestWholeFile)
#include "test_whole_file.moc"
