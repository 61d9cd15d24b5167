// A document's one line: "damaged" first when pictures are lost to damage,
// the counts, our words before a library's, the error number last.
#include "cli/document_line.h"

#include <QtTest>

using namespace glintmark::cli;

// Pins, word for word, the line that documentLine() makes of one document's result. Each table row
// builds a DocumentResult through result(), and lines() compares the text made from it with the
// row's, so wording, order and punctuation are all fixed. The metatype declaration is what lets a
// DocumentResult stand in a QtTest column. No reader is started and no file is touched.
Q_DECLARE_METATYPE(DocumentResult)

namespace {

// A row's document: its first reason and error, and what became of its pictures.
DocumentResult result(const QString& reason, int errorNumber, int written, int lostToDamage = 0,
                      const QString& otherFailures = {}, int recovered = -1)
{
    DocumentResult r;
    r.reason = reason;
    r.errorNumber = errorNumber;
    r.written = written;
    r.lostToDamage = lostToDamage;
    r.otherFailures = otherFailures;
    // Stays at -1 in the rows without a salvage, and their lines say nothing of recovered
    // pictures.
    r.recovered = recovered;
    return r;
}

} // namespace

class TestDocumentLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lines_data()
    {
        QTest::addColumn<DocumentResult>("result");
        QTest::addColumn<QString>("line");
        // With no reason and no failure there is nothing to tell, so the line is empty although 3
        // pictures were written.
        QTest::newRow("everything given") << result({}, 0, 3) << QString();
        QTest::newRow("unreadable") << result("could not be read: the document is damaged", 321, 0)
                                    << "damaged: the document could not be read (error 321)";
        QTest::newRow("cut short") << result(
            "is damaged: parts of it are missing (the file is damaged or cut short)", 321,
            2) << "damaged: parts of it are missing (the file is damaged or cut short); 2 pictures written (error 321)";
        QTest::newRow("cut short, nothing in it") << result("is damaged: parts of it are missing", 321, 0)
                                                  << "damaged: parts of it are missing; 0 pictures written (error 321)";
        // The total is written plus lost: 8 + 4 = 12. The library's own words stay in brackets
        // behind ours.
        QTest::newRow("pictures lost to damaged data")
            << result("Invalid picture: its data is damaged (libpng: IDAT: CRC error)", 481, 8, 4)
            << "damaged: 4 of 12 pictures lost, their data is damaged (libpng: IDAT: CRC error); 8 written "
               "(error 481)";
        QTest::newRow("the one picture lost")
            << result("Invalid picture: its data is damaged", 481, 0, 1)
            << "damaged: 1 of 1 picture lost, their data is damaged; 0 written (error 481)";
        // Two kinds of damage share one line: the loss, 1 of 1 + 1 = 2, comes ahead of the missing
        // parts.
        QTest::newRow("cut short and a picture lost")
            << result("is damaged: parts of it are missing", 321, 1, 1)
            << "damaged: 1 of 2 pictures lost, their data is damaged; parts of it are missing; 1 written (error 321)";
        QTest::newRow("not a document") << result("is not a Publisher document", 321, 0)
                                        << "not a Publisher document (error 321)";
        // An error number of 0 adds no bracketed error at the end.
        QTest::newRow("disk full") << result({}, 0, 16, 0, "2 of 18 pictures could not be written: the disk is full")
                                   << "2 of 18 pictures could not be written: the disk is full";
        // The 5 recovered pictures are told in place of the written count, which is 0 here.
        QTest::newRow("salvaged") << result("could not be read: the document is damaged", 321, 0, 0, {}, 5)
                                  << "damaged: the document could not be read; 5 pictures recovered (error 321)";
    }
    void lines()
    {
        QFETCH(DocumentResult, result);
        QFETCH(QString, line);
        QCOMPARE(documentLine(result), line);
    }
};

QTEST_APPLESS_MAIN(TestDocumentLine)
#include "test_document_line.moc"
