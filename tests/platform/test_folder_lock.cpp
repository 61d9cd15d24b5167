// One run at a time writes into a folder: the folder's lock.

#include "platform/folder_lock.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using glintmark::FolderLock;

class TestFolderLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aHeldFolderIsBusyUntilReleased()
    {
        QTemporaryDir dir;
        FolderLock first;
        QCOMPARE(first.tryTake(dir.path()), FolderLock::Outcome::Taken);
        FolderLock second;
        QCOMPARE(second.tryTake(dir.path()), FolderLock::Outcome::Busy);
        QVERIFY(!second.holds());
        first.release();
        QCOMPARE(second.tryTake(dir.path()), FolderLock::Outcome::Taken);
        QVERIFY(second.holds(dir.path()));
        QCOMPARE(FolderLock().tryTake(dir.filePath(QStringLiteral("missing"))), FolderLock::Outcome::Unusable);
    }

#ifndef Q_OS_WIN
    // A process being started keeps a copy of every descriptor for a moment
    // after its starter goes on. Released meanwhile, the folder is free
    // again as soon as that copy closes: it is not another run's.
    void aCopyHeldByAStartingProcessIsWaitedOut()
    {
        QTemporaryDir dir;
        auto taken = std::make_unique<FolderLock>();
        QCOMPARE(taken->tryTake(dir.path()), FolderLock::Outcome::Taken);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::usleep(1000); // the copy of the lock's descriptor, still open
            ::_exit(0);
        }
        taken.reset(); // released here; the child's copy still holds it
        FolderLock next;
        const FolderLock::Outcome outcome = next.tryTake(dir.path());
        int status = 0;
        ::waitpid(child, &status, 0);
        QCOMPARE(outcome, FolderLock::Outcome::Taken);
    }
#endif
};

QTEST_APPLESS_MAIN(TestFolderLock)
#include "test_folder_lock.moc"
