// Every document of the shared corpus through the built-in reader: at least
// every picture libmspub itself draws, never more than the document places.
#include "support/engine_run.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

using namespace glintmark;
using namespace glintmark::testing;

// Makes one test case from each usable row of the corpus manifest, runs that document through the
// engine and holds the written pictures to the row's counts. document_data() reads the table and
// document() checks the reports first, then the number of pictures, then the files themselves. How
// strict the first part is depends on the row: a readable document must give no report, another
// may fail in a bounded way.
class TestReaderCorpus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void document_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("goal");
        const QString corpus = corpusFolder();
        // Skipping in the data function skips the test itself, so a machine without the corpus
        // shows no failure.
        if (corpus.isEmpty())
            QSKIP("The shared Publisher corpus is not here (GLINTMARK_CORPUS)");
        QFile manifest(corpus + QStringLiteral("/MANIFEST.tsv"));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        // Columns are found by their names in the header, so they may be moved or added to without
        // a change here. A name that is absent gives -1 and fails the check below.
        const QStringList header = QString::fromUtf8(manifest.readLine()).trimmed().split(QLatin1Char('\t'));
        const qsizetype pathColumn = header.indexOf(QStringLiteral("path"));
        const qsizetype exitColumn = header.indexOf(QStringLiteral("pub2xhtml_exit"));
        const qsizetype imagesColumn = header.indexOf(QStringLiteral("pub2xhtml_imgs"));
        const qsizetype goalColumn = header.indexOf(QStringLiteral("placements_goal"));
        QVERIFY(pathColumn >= 0 && exitColumn >= 0 && imagesColumn >= 0 && goalColumn >= 0);
        while (!manifest.atEnd()) {
            const QStringList row = QString::fromUtf8(manifest.readLine()).trimmed().split(QLatin1Char('\t'));
            // Leaves out blank and short lines. If the two count columns were 5 and 6, a row would
            // need at least 7 cells.
            if (row.size() <= std::max(imagesColumn, goalColumn))
                continue;
            QTest::newRow(qPrintable(row.at(pathColumn)))
                << corpus + QLatin1Char('/') + row.at(pathColumn) << (row.at(exitColumn) == QLatin1String("0"))
                << row.at(imagesColumn).toInt() << row.at(goalColumn).toInt();
        }
    }

    void document()
    {
        QFETCH(QString, path);
        QFETCH(bool, readable);
        QFETCH(int, pictures);
        QFETCH(int, goal);
        QTemporaryDir out;
        const EngineRunResult result = runDocument(path, out.path());
        if (readable) {
            // The reports are logged before the check that there are none, since a failed check
            // ends the test and would hide them.
            for (const ErrorReport& r : result.reports)
                qWarning() << r.line << r.error.description;
            QVERIFY(result.reports.isEmpty());
            QVERIFY2(result.written.size() >= pictures, qPrintable(QString::number(result.written.size())));
        } else {
            // One libmspub cannot draw is read, or gives the one chain a
            // failed Open gives: the Open's own report, then the calls that
            // need a document.
            if (!result.reports.isEmpty()) {
                QCOMPARE(result.reports.first().line, 102);
                QVERIFY(result.reports.size() <= 4);
            }
        }
        // The goal can be lower than the count of pictures libmspub draws. With 5 pictures and a
        // goal of 3 the upper bound is 5, so it never contradicts the lower bound above.
        QVERIFY2(result.written.size() <= std::max(goal, pictures), qPrintable(QString::number(result.written.size())));
        // Hidden files are listed too, so a leftover file with a leading dot would break the
        // count.
        const QStringList files = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), result.written.size());
        for (const QString& file : files) {
            QImageReader picture(out.filePath(file));
            // The format only identifies the data; the read below shows that the picture also
            // decodes.
            QCOMPARE(picture.format(), QByteArray("jpeg"));
            QVERIFY2(!picture.read().isNull(), qPrintable(file));
        }
    }
};

QTEST_GUILESS_MAIN(TestReaderCorpus)
#include "test_reader_corpus.moc"
