// glintmark-extract's command line as a user types it: the forms
// getopt_long takes, every option the table lists, bad usage said in one
// line, --help and --version.
#include "cli/command_options.h"
#include "support/extract_run.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace glintmark;

namespace {

using Outcome = testing::ExtractOutcome;
Outcome extract(const QStringList& arguments)
{
    return testing::runExtract(arguments);
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void badUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        QTest::newRow("nothing") << QStringList{} << QStringLiteral("no document or folder given");
        QTest::newRow("bad format") << QStringList{"--format", "gif", "x.pub"}
                                    << QStringLiteral("--format takes jpg, bmp, png or original");
        QTest::newRow("quality 0") << QStringList{"--quality", "0", "x.pub"}
                                   << QStringLiteral("--quality takes a number from 1 to 100");
        QTest::newRow("quality text") << QStringList{"--quality", "high", "x.pub"}
                                      << QStringLiteral("--quality takes a number from 1 to 100");
        QTest::newRow("unknown option") << QStringList{
            "--fast", "x.pub"} << QStringLiteral("unknown option --fast (a PATH that starts with - goes after --)");
        QTest::newRow("unknown short option")
            << QStringList{"-x", "2", "x.pub"}
            << QStringLiteral("unknown option -x (a PATH that starts with - goes after --)");
        QTest::newRow("jobs 0") << QStringList{"-j", "0", "x.pub"}
                                << QStringLiteral("--jobs takes a number from 1 to 256");
        QTest::newRow("keep folders without out")
            << QStringList{"--keep-folders", "x.pub"} << QStringLiteral("--keep-folders goes with --out");
        QTest::newRow("out without folder") << QStringList{"x.pub", "--out"} << QStringLiteral("--out needs a value");
        QTest::newRow("unknown reader") << QStringList{"--reader", "word", "x.pub"}
                                        << QStringLiteral("--reader takes auto, publisher or built-in");
        QTest::newRow("salvage through Publisher")
            << QStringList{"--salvage", "--reader", "publisher", "x.pub"}
            << QStringLiteral("--salvage reads documents with the built-in reader, not with --reader publisher");
        QTest::newRow("quiet and verbose") << QStringList{"--quiet", "--verbose", "x.pub"}
                                           << QStringLiteral("--quiet and --verbose ask for opposite things");
        QTest::newRow("page 0") << QStringList{"--pages", "0", "x.pub"}
                                << QStringLiteral("--pages takes a page or a range of pages: 3, 2-5 or 4-");
        QTest::newRow("pages backwards") << QStringList{"--pages", "5-2", "x.pub"}
                                         << QStringLiteral("--pages takes a page or a range of pages: 3, 2-5 or 4-");
        QTest::newRow("pages as words") << QStringList{"--pages", "all", "x.pub"}
                                        << QStringLiteral("--pages takes a page or a range of pages: 3, 2-5 or 4-");
        QTest::newRow("size without height")
            << QStringList{"--min-size", "64", "x.pub"}
            << QStringLiteral("--min-size takes a width and a height in pixels: 64x64");
        QTest::newRow("listing with a manifest") << QStringList{"--list-pictures", "--manifest", "m", "x.pub"}
                                                 << QStringLiteral("--list-pictures does not go with --manifest");
        QTest::newRow("listing with json") << QStringList{"--list-pictures", "--json", "x.pub"}
                                           << QStringLiteral("--list-pictures does not go with --json");
        QTest::newRow("resume with another manifest")
            << QStringList{"--resume", "a", "--manifest", "b", "x.pub"}
            << QStringLiteral("--resume goes on with its own manifest: leave --manifest out");
        QTest::newRow("resume from standard input")
            << QStringList{"--resume", "-", "x.pub"}
            << QStringLiteral("--resume takes the manifest file of the stopped run");
        QTest::newRow("resume with unique") << QStringList{"--resume", "m", "--unique", "x.pub"}
                                            << QStringLiteral("--resume does not go with --unique");
    }
    void badUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        cli::CommandLine command;
        QCOMPARE(cli::parseCommandLine(arguments, command).value_or(QString()), problem);
        const Outcome o = extract(arguments);
        QCOMPARE(o.exitCode, 2);
        // The reason on one line and where to read more, not the whole help.
        QCOMPARE(QString::fromUtf8(o.err),
                 QStringLiteral("glintmark-extract: %1\nTry 'glintmark-extract --help'.\n").arg(problem));
    }

    // The forms GNU programs take (getopt_long's): a value after =, a short
    // option's value joined to it, short flags together, a unique
    // abbreviation; and options after the paths.
    void optionForms_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected"); // format quality jobs quiet list-pictures out
        QTest::newRow("value after =") << QStringList{"--format=png", "--quality=50", "x.pub"} << "png 50 0 0 0 ";
        QTest::newRow("value apart") << QStringList{"--format", "bmp", "--quality", "7", "x.pub"} << "bmp 7 0 0 0 ";
        QTest::newRow("-jN") << QStringList{"-j2", "x.pub"} << "jpg 85 2 0 0 ";
        QTest::newRow("-j N") << QStringList{"-j", "3", "x.pub"} << "jpg 85 3 0 0 ";
        QTest::newRow("short flags together") << QStringList{"-qj4", "x.pub"} << "jpg 85 4 1 0 ";
        QTest::newRow("abbreviation") << QStringList{"--list-p", "--form", "png", "x.pub"} << "png 85 0 0 1 ";
        QTest::newRow("options after paths") << QStringList{"x.pub", "--out=o", "-q"} << "jpg 85 0 1 0 o";
        QTest::newRow("a path after --") << QStringList{"--", "-q"} << "jpg 85 0 0 0 ";
    }
    void optionForms()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        cli::CommandLine c;
        const auto problem = cli::parseCommandLine(arguments, c);
        QVERIFY2(!problem, qPrintable(problem.value_or(QString())));
        const QString format = c.format == FileFormat::Png ? "png" : c.format == FileFormat::Bmp ? "bmp" : "jpg";
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(format)
                     .arg(c.quality)
                     .arg(c.jobs)
                     .arg(int(c.quiet))
                     .arg(int(c.listPictures))
                     .arg(c.outputFolder),
                 expected);
        QCOMPARE(c.paths.size(), 1);
    }

    // Every row of the option table is taken by the parser and changes
    // what the command asks; it takes a value exactly when --help shows one.
    void everyOptionListedIsTaken()
    {
        for (const cli::CommandOption& o : cli::commandOptions()) {
            if (o.name == QLatin1String("--"))
                continue;
            QCOMPARE(o.takesValue(), !o.value.isEmpty());
            QString value = o.value.section(QLatin1Char('|'), 1, 1); // not the default, where there is a choice
            if (value.isEmpty())
                value = o.value == QLatin1String("N")   ? QStringLiteral("2")
                    : o.value == QLatin1String("N[-M]") ? QStringLiteral("2")
                    : o.value == QLatin1String("WxH")   ? QStringLiteral("1x1")
                                                        : QStringLiteral("name");
            QStringList arguments{o.name};
            if (o.takesValue())
                arguments.append(value);
            if (o.name == QLatin1String("--keep-folders"))
                arguments << QStringLiteral("--out") << QStringLiteral("o");
            if (o.name == QLatin1String("--null"))
                arguments << QStringLiteral("--list");
            cli::CommandLine with, without;
            const auto problem = cli::parseCommandLine(arguments + QStringList{"x.pub"}, with);
            QVERIFY2(!problem, qPrintable(o.name + ": " + problem.value_or(QString())));
            QVERIFY(!cli::parseCommandLine(arguments.mid(o.takesValue() ? 2 : 1) + QStringList{"x.pub"}, without));
            QVERIFY2(!(with == without), qPrintable(o.name));
        }
    }

    // What getopt_long refuses is said in our words, one line.
    void optionFormsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("ambiguous") << QStringList{"--li", "x.pub"} << "--li could be --list or --list-pictures";
        QTest::newRow("a flag given a value") << QStringList{"--json=1", "x.pub"} << "--json takes no value";
        QTest::newRow("no value") << QStringList{"x.pub", "--quality"} << "--quality needs a value";
        QTest::newRow("short, no value") << QStringList{"x.pub", "-j"} << "-j needs a value";
    }
    void optionFormsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        cli::CommandLine c;
        QCOMPARE(cli::parseCommandLine(arguments, c).value_or(QString()), said);
    }

    void versionNamesTheReaders()
    {
        const Outcome o = extract({QStringLiteral("--version")});
        QCOMPARE(o.exitCode, 0);
        const QStringList lines = QString::fromUtf8(o.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^glintmark-extract \\d+\\.\\d+\\.\\d+$")).match(lines[0]).hasMatch(),
            qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(QStringLiteral("Readers: the built-in reader (Publisher 1.0 to 2010"))
                     && !lines[1].contains("libmspub"),
                 qPrintable(lines[1]));
    }

    void helpExitsZero()
    {
        const Outcome o = extract({QStringLiteral("--help")});
        QCOMPARE(o.exitCode, 0);
        QVERIFY(o.out.contains("--format jpg|bmp"));
    }

    void endOfOptions()
    {
        QTemporaryDir work;
        QVERIFY(QDir::setCurrent(work.path()));
        const Outcome o = extract({"--list", "--", "-odd.pub"});
        QCOMPARE(o.exitCode, 1); // read as a path: there is no such file
        QVERIFY2(o.err.contains("-odd.pub: no such file or folder"), o.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
