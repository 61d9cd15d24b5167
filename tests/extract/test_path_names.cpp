#include "extract/path_names.h"
#include "extract/run_record.h"
#include "platform/error_report.h"

#include <QtTest>

using namespace glintmark;

class TestPathNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void collapse_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pair") << R"(D:\out\\b-1.jpg)"
                              << R"(D:\out\b-1.jpg)";
        QTest::newRow("three become two") << R"(C:\a\\\b)"
                                          << R"(C:\a\\b)";
        QTest::newRow("network stays double") << R"(\\srv\share\\x-1.jpg)"
                                              << R"(\\srv\share\x-1.jpg)";
        QTest::newRow("leading run becomes two") << R"(\\\\srv\x)"
                                                 << R"(\\srv\x)";
        QTest::newRow("single leading becomes two") << R"(\x)"
                                                    << R"(\\x)";
        QTest::newRow("slash pair") << "/home/u//b-1.jpg"
                                    << "/home/u/b-1.jpg";
        QTest::newRow("slash leading run") << "//home/u/x"
                                           << "/home/u/x";
        QTest::newRow("nothing to do") << "C:\\a\\b"
                                       << "C:\\a\\b";
    }
    void collapse()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(collapseSeparators(path, SeparatorStyle::Posix), expected);
        // On Windows a leading pair of slashes is a network path, as Qt writes one.
        QCOMPARE(collapseSeparators(path, SeparatorStyle::Windows),
                 path.startsWith("//") ? QStringLiteral("/") + expected : expected);
    }

    void collapseMixed_data()
    {
        // A folder as Qt names it, joined with a backslash: one separator
        // on Windows; elsewhere a backslash may begin a name.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QString>("posix");
        QTest::newRow("slash then backslash") << R"(C:/site/7kuol00_website/\Publication3-7.bmp)"
                                              << R"(C:/site/7kuol00_website/Publication3-7.bmp)"
                                              << R"(C:/site/7kuol00_website/\Publication3-7.bmp)";
        QTest::newRow("backslash then slash") << R"(C:\site\/x-1.jpg)"
                                              << R"(C:\site\x-1.jpg)"
                                              << R"(C:\site\/x-1.jpg)";
        QTest::newRow("three become two") << "/home/u///b-1.jpg"
                                          << "/home/u//b-1.jpg"
                                          << "/home/u//b-1.jpg";
        QTest::newRow("network path with slashes") << "//srv/share//x-1.jpg"
                                                   << "//srv/share/x-1.jpg"
                                                   << "/srv/share/x-1.jpg";
    }
    void collapseMixed()
    {
        QFETCH(QString, path);
        QFETCH(QString, windows);
        QFETCH(QString, posix);
        QCOMPARE(collapseSeparators(path, SeparatorStyle::Windows), windows);
        QCOMPARE(collapseSeparators(path, SeparatorStyle::Posix), posix);
    }

    // The folder keeps its closing separator, so folder and file name put together give the path
    // again. A bare name has an empty folder.
    void pieces_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("folder");
        QTest::newRow("backslash") << R"(C:\docs\news.pub)"
                                   << "news.pub"
                                   << R"(C:\docs\)";
        QTest::newRow("slash") << "/home/u/news.pub"
                               << "news.pub"
                               << "/home/u/";
        QTest::newRow("bare") << "news.pub"
                              << "news.pub"
                              << "";
    }
    void pieces()
    {
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        QFETCH(QString, folder);
        QCOMPARE(fileNameOf(path), fileName);
        QCOMPARE(folderOf(path), folder);
    }

    void stripExtensionCutsAtLastDotOfWholePath()
    {
        QCOMPARE(stripExtension(R"(C:\docs\news.pub)").value(), QString(R"(C:\docs\news)"));
        // The only dot is in the folder name, so the cut falls there and the last part of the path
        // is lost with it.
        QCOMPARE(stripExtension(R"(C:\old.web\doc)").value(), QString(R"(C:\old)"));
        const auto none = stripExtension(QStringLiteral("nodot"));
        QVERIFY(!none);
        // The same number appears in the document walk's reports for a path without a dot.
        QCOMPARE(none.error().number, 5);
    }

    // A name a picture was inserted with, made a file name every file system takes.
    void safeFileStems_data()
    {
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("stem");
        QTest::newRow("a path") << R"(C:\Photos\Photo 31-01-14 4 17 50 pm.jpg)"
                                << "Photo 31-01-14 4 17 50 pm";
        QTest::newRow("a name alone") << "Perfect 32 Dental Care LOGO"
                                      << "Perfect 32 Dental Care LOGO";
        // For an address, the query and fragment go first; then .png and the .svg before it are
        // both dropped.
        QTest::newRow("an address") << "https://x.org/a/2000px-OpenCV_Logo_with_text_svg_version.svg.png?w=1#top"
                                    << "2000px-OpenCV_Logo_with_text_svg_version";
        QTest::newRow("a rendering's two extensions") << "600px-Heriot-Watt_University_logo.SVG.jpg"
                                                      << "600px-Heriot-Watt_University_logo";
        // A second ending is dropped only if it is a picture extension, as .SVG is in the row
        // above in any case; .06 stays.
        QTest::newRow("a dot that is no extension") << "Photo 2014.06.png"
                                                    << "Photo 2014.06";
        // Dropping .svg as well would leave nothing, so it is kept as the name.
        QTest::newRow("a name that is an extension") << ".svg.png"
                                                     << ".svg";
        // Escapes are decoded before forbidden characters are replaced: %3F becomes a question
        // mark and then an underscore.
        QTest::newRow("escapes in an address") << "http://x.org/Heriot%20Watt%3F.png"
                                               << "Heriot Watt_";
        // Each of the eight forbidden characters, the control character included, becomes one
        // underscore. This is no address, so the question mark does not start a query.
        QTest::newRow("forbidden characters") << "a<b>c:d\"e|f?g*h\x01.gif"
                                              << "a_b_c_d_e_f_g_h_";
        // Windows drops dots and spaces at the end of a name, so they are removed here, along with
        // the leading space.
        QTest::newRow("trailing dots and spaces") << " logo . . "
                                                  << "logo";
        QTest::newRow("a device name") << "CON.png"
                                       << "CON_";
        // Windows looks at the part before the first dot to find a device name, so the underscore
        // has to go there and not at the end.
        QTest::newRow("a device name with more") << "lpt1.backup.png"
                                                 << "lpt1_.backup";
        QTest::newRow("a console's name") << "CONOUT$.bmp"
                                          << "CONOUT$_";
        QTest::newRow("a port with a raised digit") << "COM\u00b2.txt.gif"
                                                    << "COM\u00b2_.txt";
        // Only a whole match counts as a device name; one that merely begins with CON is left
        // alone.
        QTest::newRow("not a device name") << "console.png"
                                           << "console";
        // An empty result means that no usable name was found, so a caller needs another name to
        // fall back on.
        QTest::newRow("nothing left") << "http://x.org/"
                                      << "";
        // Stems are cut to 120 characters, which leaves room for a number and an extension.
        QTest::newRow("long") << QString(300, QLatin1Char('x')) + ".jpg" << QString(120, QLatin1Char('x'));
    }
    void safeFileStems()
    {
        QFETCH(QString, inserted);
        QFETCH(QString, stem);
        QCOMPARE(safeFileStem(inserted), stem);
    }

    // Names as inserted are told apart from each other (case folded) and
    // never take, or give away, a name a document's numbered pictures use.
    void insertedNamesAndNumberedNamesNeverMeet()
    {
        RunRecord r;
        r.beginRun();
        r.beginDocument(QStringLiteral("/d/named.pub"));
        QCOMPARE(r.claim(QStringLiteral("/out/named-1.jpg")), QStringLiteral("/out/named-1.jpg"));
        // Number 4 has not been claimed yet, but every name of the form named-number is held back
        // for the open document, so the inserted name gets a (2).
        QCOMPARE(r.claimWhole(QStringLiteral("/out/named-4.jpg")), QStringLiteral("/out/named-4 (2).jpg"));
        QCOMPARE(r.claimWhole(QStringLiteral("/out/Logo.jpg")), QStringLiteral("/out/Logo.jpg"));
        QCOMPARE(r.claimWhole(QStringLiteral("/out/LOGO.jpg")), QStringLiteral("/out/LOGO (2).jpg"));
        // What follows the dash is not a number, so this name is free.
        QCOMPARE(r.claimWhole(QStringLiteral("/out/named-final.jpg")), QStringLiteral("/out/named-final.jpg"));
        // This looks like a numbered name of another document, but only the open one holds its
        // names back.
        QCOMPARE(r.claimWhole(QStringLiteral("/out/flyer-2.jpg")), QStringLiteral("/out/flyer-2.jpg"));
        r.beginDocument(QStringLiteral("/d/flyer.pub"));
        // The claim made under the previous document still counts. The (2) goes before the number,
        // so the picture keeps its own -2 at the end.
        QCOMPARE(r.claim(QStringLiteral("/out/flyer-2.jpg")), QStringLiteral("/out/flyer (2)-2.jpg"));
    }

    void reportTextIsExact()
    {
        ErrorReport report{RunError{91, QStringLiteral("Object variable or With block variable not set")},
                           routineLocation(QStringLiteral("Form1"), QStringLiteral("PushButton3_Click")), 100,
                           QStringLiteral("help@example.org")};
        // The text is compared to the character, with \r\n after the description but \r\r before
        // the last line, so evening out the line ends would fail here.
        QCOMPARE(report.text(),
                 QStringLiteral("Object variable or With block variable not set\r\n"
                                "in Fotoquarry2021/08/31.Form1.PushButton3_Click at line 100\r\r"
                                "Please email screenshot of this message to help@example.org"));
        // The location ends in a space because the report puts "at line" directly after it.
        QCOMPARE(folderScanLocation(), QStringLiteral("in Corvalis2021/08/31.AddFolder.GetSubDirectories2016 "));
        QVERIFY(!defaultSupportAddress().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPathNames)
#include "test_path_names.moc"
