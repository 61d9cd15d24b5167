#include "cli/repeat_index.h"
#include "picture_files/picture_writer.h"
#include "support/fakes.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace glintmark;
using namespace glintmark::testing;

class TestPictureWriter : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    FakeClock clock;
    FakeEventLoop loop{&clock, 0.06};
    FixedOutputOptions options;

    QString path(const QString& name) const { return tmp->filePath(name); }

private Q_SLOTS:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        loop.yields = 0;
        clock.now = 0;
        options = FixedOutputOptions();
    }

    void jpegQualityPassedUnchanged_data()
    {
        QTest::addColumn<int>("quality");
        QTest::newRow("0") << 0;
        QTest::newRow("100") << 100;
        QTest::newRow("255") << 255;
    }
    void jpegQualityPassedUnchanged()
    {
        QFETCH(int, quality);
        options.quality = quality;
        QImage noisy(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 4 % 256));
        PictureWriter writer(options, loop);
        const QString name = path(QStringLiteral("q%1.jpg").arg(quality));
        writer.save(Picture::ofBitmap(noisy), name, FileFormat::Jpeg);
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(3), QByteArray("\xFF\xD8\xFF"));
    }

    // Shows that the quality really reaches the encoder: the same picture must come out smaller at
    // 0 than at 100.
    void lowQualityIsSmallerThanHigh()
    {
        QImage noisy(128, 128, QImage::Format_RGB32);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 4 % 256));
        QVERIFY(PictureWriter::savePictureAsJpg(noisy, path(QStringLiteral("low.jpg")), 0));
        QVERIFY(PictureWriter::savePictureAsJpg(noisy, path(QStringLiteral("high.jpg")), 100));
        QVERIFY(QFileInfo(path(QStringLiteral("low.jpg"))).size() < QFileInfo(path(QStringLiteral("high.jpg"))).size());
    }

    void bmpStartsWithSignature()
    {
        PictureWriter writer(options, loop);
        RecordingWritingListener names;
        writer.setListener(names);
        writer.save(Picture::ofBitmap(solidImage(Qt::blue, 5, 3)), path(QStringLiteral("a.bmp")), FileFormat::Bmp);
        QFile file(path(QStringLiteral("a.bmp")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.left(2), QByteArray("BM"));
        // Its resolution left unsaid (0 pixels per metre), as Windows' own writer writes it.
        QCOMPARE(bytes.mid(38, 8), QByteArray(8, '\0'));
        QCOMPARE(QImage(path(QStringLiteral("a.bmp"))).pixel(2, 1), QColor(Qt::blue).rgb());
        QCOMPARE(names.writtenNames, QStringList{path(QStringLiteral("a.bmp"))});
    }

    void noPictureWritesNothingAndDoesNotPause()
    {
        PictureWriter writer(options, loop);
        RecordingWritingListener names;
        writer.setListener(names);
        const WriteOutcome outcome = writer.save(std::nullopt, path(QStringLiteral("t.bmp")), FileFormat::Bmp);
        QCOMPARE(outcome.kind, WriteOutcome::Kind::NoPicture);
        QVERIFY(!QFile::exists(path(QStringLiteral("t.bmp"))));
        QCOMPARE(names.attemptedNames, QStringList{path(QStringLiteral("t.bmp"))});
        QVERIFY(names.writtenNames.isEmpty());
        QCOMPARE(loop.yields, 0);
    }

    void gdiplusFailureIsSilentAndLeavesNoFile()
    {
        const QString name = path(QStringLiteral("missing-folder/x.jpg"));
        const Status status = PictureWriter::savePictureAsJpg(solidImage(Qt::red), name, 85);
        QVERIFY(!status);
        QCOMPARE(status.error().number, 5);
        QVERIFY(status.error().description.startsWith(QStringLiteral("Cannot save the image. GDI+ Error:")));
        options.format = FileFormat::Jpeg;
        PictureWriter writer(options, loop);
        writer.save(Picture::ofBitmap(solidImage(Qt::red)), name, FileFormat::Jpeg); // must not throw or ask anything
        QVERIFY(!QFile::exists(name));
        QVERIFY(QDir(tmp->path()).entryList(QDir::Files).isEmpty());
    }

    void qualityOutOfRangeWritesNothing()
    {
        options.quality = 256;
        PictureWriter writer(options, loop);
        writer.save(Picture::ofBitmap(solidImage(Qt::red)), path(QStringLiteral("over.jpg")), FileFormat::Jpeg);
        QVERIFY(!QFile::exists(path(QStringLiteral("over.jpg"))));
    }

    void metafileIsRasterizedForBothFormats()
    {
        QPicture vector;
        {
            QPainter painter(&vector);
            painter.fillRect(QRect(0, 0, 40, 20), Qt::magenta);
        }
        for (bool jpeg : {false, true}) {
            PictureWriter writer(options, loop);
            const QString name = path(jpeg ? QStringLiteral("v.jpg") : QStringLiteral("v.bmp"));
            writer.save(Picture::ofMetafile(vector), name, jpeg ? FileFormat::Jpeg : FileFormat::Bmp);
            QFile file(name);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
            QCOMPARE(file.read(2), jpeg ? QByteArray("\xFF\xD8") : QByteArray("BM"));
            QCOMPARE(QImage(name).size(), QSize(40, 20));
        }
    }

    void failedWriteKeepsTheEarlierFile()
    {
        const QString name = path(QStringLiteral("keep.bmp"));
        QVERIFY(PictureWriter::savePictureAsBmp(solidImage(Qt::red), name));
        const QByteArray before = [&] {
            QFile f(name);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QVERIFY(!PictureWriter::savePictureAsBmp(QImage(), name)); // nothing to write
        // Without write permission on the folder no new file can be made in it, though the
        // existing one can still be read.
        QFile::setPermissions(tmp->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const Status denied = PictureWriter::savePictureAsBmp(solidImage(Qt::blue), name);
        // Given back before the checks, because a failing check returns at once and the temporary
        // folder could then not be removed.
        QFile::setPermissions(tmp->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Permission bits do not stop root, whose write may succeed, so the refusal and the old
        // bytes are checked for other users only.
        if (::geteuid() != 0)
            QVERIFY(!denied);
        QFile f(name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        if (::geteuid() != 0)
            QCOMPARE(f.readAll(), before);
        // Hidden files are listed too, so that a leftover temporary file with a leading dot would
        // show.
        QCOMPARE(QDir(tmp->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.bmp")});
    }

    // With --unique, a repeat that follows a picture still being written
    // points to its file once that is whole; when it could not be written,
    // the repeat fails with it, and the next copy is written afresh.
    void repeatWaitsForTheEarlierFile_andFailsWithIt()
    {
        cli::RepeatIndex repeats;
        BackgroundWriter background(1, 1 << 20);
        PictureWriter writer(options, loop);
        writer.writeInBackground(&background);
        // As --unique asks: repeats told apart by what the copy says of them.
        class Repeats final : public WritingListener {
        public:
            explicit Repeats(cli::RepeatIndex& index) : index_(index) { }
            std::optional<EarlierFile> earlierFile(const Picture& p, FileFormat f) override
            {
                return index_.earlier(p.origin, f);
            }
            void writing(const Picture& p, FileFormat f, const QString& file,
                         const std::shared_future<Status>& written) override
            {
                index_.remember(p.origin, f, file, written);
            }

        private:
            cli::RepeatIndex& index_;
        } listener(repeats);
        writer.setListener(listener);
        Picture picture = Picture::ofBitmap(QImage(4, 4, QImage::Format_RGB32));
        picture.origin.storedDigest = QByteArray(32, 'd');
        auto save = [&](const QString& name) { return writer.save(picture, path(name), FileFormat::Png); };

        for (const bool folderThere : {true, false}) {
            const QString folder = folderThere ? QStringLiteral("out/") : QStringLiteral("missing/");
            if (folderThere)
                QVERIFY(QDir(tmp->path()).mkdir(QStringLiteral("out")));
            repeats = cli::RepeatIndex();
            // The one worker is held until both copies are handed on, so the
            // first is still being written when the second is met.
            std::promise<void> gate;
            background.submit(0, [held = gate.get_future().share()] {
                held.wait();
                return Status();
            });
            WriteOutcome first = save(folder + QStringLiteral("a.png"));
            WriteOutcome again = save(folder + QStringLiteral("b.png"));
            gate.set_value();
            QCOMPARE(again.kind, WriteOutcome::Kind::Repeat);
            QCOMPARE(again.earlier, path(folder + QStringLiteral("a.png")));
            first = writer.settle(std::move(first), path(folder + QStringLiteral("a.png")));
            again = writer.settle(std::move(again), path(folder + QStringLiteral("b.png")));
            QCOMPARE(first.kind, folderThere ? WriteOutcome::Kind::Written : WriteOutcome::Kind::Failed);
            QCOMPARE(again.kind, folderThere ? WriteOutcome::Kind::Repeat : WriteOutcome::Kind::Failed);
            QCOMPARE(QFile::exists(path(folder + QStringLiteral("b.png"))), false);
            // A copy met after the first failed is written again, not pointed at it.
            const WriteOutcome third = save(folder + QStringLiteral("c.png"));
            QCOMPARE(third.kind, folderThere ? WriteOutcome::Kind::Repeat : WriteOutcome::Kind::Written);
            (void)writer.settle(third, path(folder + QStringLiteral("c.png")));
        }
    }

    void pauseEndsAfterItsTimeOnAMonotonicClock()
    {
        MonotonicClock real;
        QtEventLoop qtLoop;
        const double start = real.seconds();
        glintmark::pause(real, qtLoop, 0.05);
        // Only the lower bound is checked, since a busy machine may take longer.
        QVERIFY(real.seconds() - start >= 0.05);
        FakeClock fake;
        fake.now = 86399.9; // a clock that does not wrap at midnight ends on time
        FakeEventLoop fakeLoop(&fake, 0.06);
        glintmark::pause(fake, fakeLoop, 0.1);
        // From 86399.9 the pause ends at 86400.0: one turn gives 86399.96, the second 86400.02.
        QCOMPARE(fakeLoop.yields, 2);
    }
};

// QCoreApplication is enough here: it serves the real event loop, and drawing into images needs no
// display.
QTEST_GUILESS_MAIN(TestPictureWriter)
#include "test_picture_writer.moc"
