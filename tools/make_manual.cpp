// glintmark-make-manual FOLDER
//
// Writes glintmark-extract's manual page (glintmark-extract.1) and its bash
// completion (glintmark-extract) into FOLDER, both made from the same table
// of options as --help, so that the three never disagree.

#include "cli/command_help.h"
#include "cli/command_options.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QTimeZone>
#include <cstdio>

using namespace glintmark::cli;

namespace {

// Text safe in a manual page: backslashes and hyphens escaped, no line
// starting with a control character.
QString roff(QString text)
{
    // Backslashes go first. With the hyphens first, "a-b" would become "a\-b" and then "a\e-b",
    // its new backslash escaped in turn.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    // At the start of a line, a dot or an apostrophe would make roff read the text as a request.
    // The added \& prints nothing but takes that first place. Only the start of the text is
    // checked, so a text should be a single line.
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
        text.prepend(QStringLiteral("\\&"));
    return text;
}

QString manualPage()
{
    // Dated by the source's own date where a build gives one (reproducible
    // builds set SOURCE_DATE_EPOCH), else today.
    const QByteArray epoch = qgetenv("SOURCE_DATE_EPOCH");
    const QDate date = epoch.isEmpty() ? QDate::currentDate()
                                       : QDateTime::fromSecsSinceEpoch(epoch.toLongLong(), QTimeZone::utc()).date();
    QString page = QStringLiteral(".TH GLINTMARK-EXTRACT 1 \"%1\" \"Glintmark %2\" \"User Commands\"\n"
                                  ".SH NAME\n"
                                  "glintmark\\-extract \\- write every picture of Publisher documents as files\n"
                                  ".SH SYNOPSIS\n"
                                  ".B glintmark\\-extract\n"
                                  "[\\fIOPTION\\fR]... [\\fB\\-\\-\\fR] \\fIPATH\\fR...\n"
                                  ".SH DESCRIPTION\n")
                       .arg(date.toString(Qt::ISODate), QStringLiteral(GLINTMARK_VERSION));
    for (const QString& paragraph : descriptionParagraphs())
        page += roff(paragraph) + QStringLiteral("\n.PP\n");
    page += QStringLiteral(".SH OPTIONS\n");
    QString group;
    for (const CommandOption& option : commandOptions()) {
        if (!shownHere(option))
            continue;
        if (option.group != group) {
            group = option.group;
            page += QStringLiteral(".SS %1\n").arg(roff(group));
        }
        page += QStringLiteral(".TP\n");
        if (!option.shortName.isEmpty())
            page += QStringLiteral("\\fB%1\\fR, ").arg(roff(option.shortName));
        page += QStringLiteral("\\fB%1\\fR").arg(roff(option.name));
        if (!option.value.isEmpty())
            page += QStringLiteral(" \\fI%1\\fR").arg(roff(option.value));
        page += QLatin1Char('\n') + roff(option.help) + QLatin1Char('\n');
    }
    page += QStringLiteral(".SH EXIT STATUS\n"
                           ".TP\n0\nEvery document was read and every picture written.\n"
                           ".TP\n1\nA document could not be read whole, a picture could not be written, or an "
                           "output (standard output, the manifest, the report) could not be written.\n"
                           ".TP\n2\nBad usage: an unknown option, a value that does not fit, a list that cannot "
                           "be read.\n"
                           ".SH ENVIRONMENT\n"
                           ".TP\n.B GLINTMARK_READER\nThe reader program to start instead of "
                           "glintmark\\-reader beside glintmark\\-extract.\n"
                           ".TP\n.B GLINTMARK_READER_SECONDS\nThe reading time allowed per document, in seconds "
                           "(default 60).\n"
                           ".TP\n.B SOURCE_DATE_EPOCH\nNot read by the program; dates this page when it is built.\n"
                           ".SH FILES\n"
                           ".TP\n.I .glintmark\\-XXXXXXXXXX.part\nA picture being written, beside its final name; "
                           "renamed when whole, and removed by the next run into that folder if a run was killed.\n"
                           ".SH EXAMPLES\n"
                           "Every picture of the documents in a folder, as PNG, into one folder:\n"
                           ".PP\n.EX\nglintmark\\-extract \\-\\-format=png \\-\\-out pictures ~/Documents\n.EE\n"
                           ".PP\nThe pictures as the documents store them, with a manifest of every placement:\n"
                           ".PP\n.EX\nglintmark\\-extract \\-\\-format original \\-\\-manifest m.jsonl "
                           "\\-\\-out out archive/\n.EE\n"
                           ".PP\nNames that may hold newlines, from find:\n"
                           ".PP\n.EX\nfind . \\-name \\(aq*.pub\\(aq \\-print0 | glintmark\\-extract "
                           "\\-\\-files\\-from \\- \\-\\-null \\-\\-out out\n.EE\n");
    page += QStringLiteral(".SH NOTES\n");
    for (const QString& paragraph : closingParagraphs())
        if (!paragraph.startsWith(QLatin1String("Report bugs"))
            && !paragraph.startsWith(QLatin1String("Glintmark home")))
            page += roff(paragraph) + QStringLiteral("\n.PP\n");
    page += QStringLiteral(".SH REPORTING BUGS\n");
    for (const QString& paragraph : closingParagraphs())
        if (paragraph.startsWith(QLatin1String("Report bugs")) || paragraph.startsWith(QLatin1String("Glintmark home")))
            page += roff(paragraph) + QStringLiteral("\n.PP\n");
    page += QStringLiteral(".SH SEE ALSO\n.BR glintmark (1),\n.BR pdfimages (1),\n.BR find (1)\n");
    return page;
}

QString completion()
{
    QStringList options, takesFile, takesFolder, takesNumber;
    QString choices; // one case line per option that takes one of some words
    for (const CommandOption& option : commandOptions()) {
        // One this build does not show is not offered, but its values are,
        // for a command line that names it.
        if (shownHere(option))
            options << option.name;
        if (option.value.contains(QLatin1Char('|')))
            choices += QStringLiteral("        %1) COMPREPLY=($(compgen -W \"%2\" -- \"$cur\")); return ;;\n")
                           .arg(option.name, option.value.split(QLatin1Char('|')).join(QLatin1Char(' ')));
        else if (option.value == QLatin1String("DIR"))
            takesFolder << option.name;
        else if (option.value.contains(QLatin1String("FILE")) || option.value == QLatin1String("MANIFEST"))
            takesFile << option.name;
        else if (!option.value.isEmpty()) // a number, a size, pages: nothing to offer
            takesNumber << option.name;
    }
    return QStringLiteral("# bash completion for glintmark-extract, made from its own option table\n"
                          "_glintmark_extract()\n"
                          "{\n"
                          "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
                          "    case \"$prev\" in\n"
                          "%1"
                          "        %2) return ;;\n"
                          "        %3) COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n"
                          "        %4) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
                          "    esac\n"
                          "    if [[ \"$cur\" == -* ]]; then\n"
                          "        COMPREPLY=($(compgen -W \"%5\" -- \"$cur\"))\n"
                          "        return\n"
                          "    fi\n"
                          "    COMPREPLY=($(compgen -f -X '!*.@(pub|PUB)' -- \"$cur\") $(compgen -d -- \"$cur\"))\n"
                          "}\n"
                          "complete -o filenames -F _glintmark_extract glintmark-extract\n")
        .arg(choices, takesNumber.join(QLatin1Char('|')), takesFolder.join(QLatin1Char('|')),
             takesFile.join(QLatin1Char('|')), options.join(QLatin1Char(' ')));
}

// QSaveFile writes to a temporary file and puts it in place only at commit(). If opening or
// writing fails, commit() is not reached and a file already at the path stays as it was. The
// length compared is that of the UTF-8 bytes, not of the characters.
bool writeWhole(const QString& path, const QString& text)
{
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

// Returns 2 for wrong usage, 1 when something could not be written and 0 when both files are in
// place.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: glintmark-make-manual FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder is already there. The chain stops at the first failure,
    // so the completion is not tried once the page has failed.
    if (!QDir().mkpath(folder.path())
        || !writeWhole(folder.filePath(QStringLiteral("glintmark-extract.1")), manualPage())
        || !writeWhole(folder.filePath(QStringLiteral("glintmark-extract")), completion())) {
        std::fprintf(stderr, "glintmark-make-manual: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
