// Closing the window in the middle of a run ends the program at once: the
// reader goes with it and no partial picture file is left behind.
#include "publisher_document.h"
#include "sample_documents.h"
#include "support/engine_run.h"

#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace glintmark;

// Drives close_mid_run_helper as a separate process, because closing the window in mid-run ends
// the process it runs in, which would otherwise be the test itself.
class TestCloseMidRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closingEndsAtOnceAndLeavesNothingPartial()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("out"));
        // A reader under a name of its own, so that any survivor can be found.
        const QString reader = dir.filePath(QStringLiteral("reader-under-test"));
        QVERIFY(QFile::copy(testing::readerProgram(), reader));
        QFile::setPermissions(reader, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        pubwriter::DocumentDescription description;
        pubwriter::PageDescription page;
        // The helper closes its window once it counts 20 files, so 400 pictures leave most of the
        // run still to do at that moment.
        for (int i = 0; i < 400; ++i)
            page.shapes.append(pubwriter::ShapeDescription::pictureAt(
                {pubwriter::PictureFormat::Jpeg, pubwriter::landscapePhotoJpeg(900, 700, i)}, QRectF(1, 1, 2, 1.5)));
        description.pages.append(page);
        QFile doc(dir.filePath(QStringLiteral("long.pub")));
        QVERIFY(doc.open(QIODevice::WriteOnly));
        doc.write(pubwriter::writePublisherDocument(description));
        // Closed before the helper starts, so that the whole document is on file when it is read.
        doc.close();

        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The helper's reader is started from the copy, whose path no other process on the machine
        // shares.
        env.insert(QStringLiteral("GLINTMARK_READER"), reader);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(GLINTMARK_BUILD_DIR "/tests/close_mid_run_helper"),
                     {doc.fileName(), dir.filePath(QStringLiteral("out"))});
        QVERIFY(helper.waitForFinished(120000));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        // The helper returns 3 when its event loop ends in the ordinary way, so 0 tells the two
        // endings apart.
        QCOMPARE(helper.exitCode(), 0); // the close ended the program, mid-run

        // Hidden files are listed too, or a leftover with a leading dot would go unnoticed.
        const QStringList written = QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden);
        QVERIFY(written.size() >= 20);
        // Fewer than 400 files shows that the run was cut short and had not simply finished.
        QVERIFY(written.size() < 400);
        for (const QString& name : written) {
            QVERIFY2(name.endsWith(QLatin1String(".jpg")) && !name.startsWith(QLatin1Char('.')), qPrintable(name));
            QImageReader picture(dir.filePath(QStringLiteral("out/") + name));
            QVERIFY2(!picture.read().isNull(), qPrintable(name));
        }
        // The reader went with the program.
        QTest::qWait(300);
        // Each process has a folder here whose "exe" link names its program file. Entries without
        // a readable link give an empty string, which cannot equal the reader's path.
        QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (processes.hasNext()) {
            const QString exe = QFileInfo(processes.next() + QStringLiteral("/exe")).symLinkTarget();
            QVERIFY2(exe != reader, "a reader child outlived the program");
        }
    }
};

// No GUI application is needed here, as the window lives in the helper.
QTEST_GUILESS_MAIN(TestCloseMidRun)
#include "test_close_mid_run.moc"
