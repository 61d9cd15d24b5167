// The manual page and the bash completion say what --help says.
#include "cli/command_help.h"
#include "cli/command_options.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace glintmark::cli;

namespace {

QString manualFolder()
{
    return QStringLiteral(GLINTMARK_BUILD_DIR "/manual");
}

QString complete(const QStringList& words)
{
    QProcess bash;
    const QString script = QStringLiteral("shopt -s extglob; source '%1/glintmark-extract'; COMP_WORDS=(%2); "
                                          "COMP_CWORD=%3; _glintmark_extract; echo \"${COMPREPLY[*]}\"")
                               .arg(manualFolder(), words.join(QLatin1Char(' ')))
                               .arg(words.size() - 1);
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    bash.waitForFinished(30000);
    return QString::fromUtf8(bash.readAllStandardOutput()).trimmed();
}

} // namespace

class TestManual : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void manualPageHasEveryOption()
    {
        QFile page(manualFolder() + QStringLiteral("/glintmark-extract.1"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        // Dated and versioned, with the sections a manual page has.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\.TH GLINTMARK-EXTRACT 1 \"\\d{4}-\\d{2}-\\d{2}\" "
                                                   "\"Glintmark \\d+\\.\\d+\\.\\d+\""))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text.section('\n', 0, 0)));
        for (const char* section : {".SH OPTIONS", ".SH EXIT STATUS", ".SH ENVIRONMENT", ".SH FILES", ".SH EXAMPLES",
                                    ".SH SEE ALSO", ".SH REPORTING BUGS"})
            QVERIFY2(text.contains(QLatin1String(section)), section);
        // Every option this build shows, in the page and in --help; one
        // only a Windows build has a choice for is in neither.
        for (const CommandOption& option : commandOptions()) {
            const QString inPage = QStringLiteral("\\fB%1\\fR").arg(QString(option.name).replace("-", "\\-"));
            QCOMPARE(text.contains(inPage), shownHere(option));
            QCOMPARE(usageText().contains(QStringLiteral(" ") + option.name + QStringLiteral(" ")), shownHere(option));
        }
    }

    // --help lists the short names, under headings, and where to report bugs.
    void helpIsGroupedWithShortNames()
    {
        const QString help = usageText();
        for (const char* line : {"  -j, --jobs N", "  -h, --help", "  -v, --verbose", "  -q, --quiet", "  -0, --null"})
            QVERIFY2(help.contains(QLatin1String(line)), line);
        QVERIFY(help.contains(QLatin1String("\nWriting pictures:\n")));
        QVERIFY(help.contains(QLatin1String("Report bugs to: ")));
    }

    void completionOffersOptionsAndFormats()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty())
            QSKIP("bash is not here");
        QCOMPARE(complete({"glintmark-extract", "--for"}), QStringLiteral("--format"));
        QCOMPARE(complete({"glintmark-extract", "--format", "o"}), QStringLiteral("original"));
        QCOMPARE(complete({"glintmark-extract", "--format", "''"}).split(' ').size(), 4);
        QVERIFY(complete({"glintmark-extract", "--"}).split(' ').contains(QStringLiteral("--salvage")));
        QCOMPARE(complete({"glintmark-extract", "--reader", "b"}), QStringLiteral("built-in"));
        // A number or a size has nothing to offer, not file names.
        QCOMPARE(complete({"glintmark-extract", "--min-size", "''"}), QString());
        QCOMPARE(complete({"glintmark-extract", "--list-p"}), QStringLiteral("--list-pictures"));
    }
};

QTEST_GUILESS_MAIN(TestManual)
#include "test_manual.moc"
