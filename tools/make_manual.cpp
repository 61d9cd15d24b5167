// glintmark-make-manual FOLDER
//
// Writes glintmark-extract's manual page (glintmark-extract.1) and its bash
// completion (glintmark-extract) into FOLDER, both made from the same table
// of options as --help, so that the three never disagree.

#include "cli/extract_command.h"

#include <QDir>
#include <QSaveFile>
#include <cstdio>

using namespace glintmark::cli;

namespace {

// Text safe in a manual page: backslashes and hyphens escaped, no line
// starting with a control character.
QString roff(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
        text.prepend(QStringLiteral("\\&"));
    return text;
}

QString manualPage()
{
    QString page = QStringLiteral(".TH GLINTMARK-EXTRACT 1 \"\" \"Glintmark\" \"User Commands\"\n"
                                  ".SH NAME\n"
                                  "glintmark\\-extract \\- write every picture of Publisher documents as files\n"
                                  ".SH SYNOPSIS\n"
                                  ".B glintmark\\-extract\n"
                                  "[\\fIOPTION\\fR]... [\\fB\\-\\-\\fR] \\fIPATH\\fR...\n"
                                  ".SH DESCRIPTION\n");
    for (const QString& paragraph : descriptionParagraphs())
        page += roff(paragraph) + QStringLiteral("\n.PP\n");
    page += QStringLiteral(".SH OPTIONS\n");
    for (const OptionHelp& option : optionHelp()) {
        page += QStringLiteral(".TP\n\\fB%1\\fR").arg(roff(option.name));
        if (!option.value.isEmpty())
            page += QStringLiteral(" \\fI%1\\fR").arg(roff(option.value));
        page += QLatin1Char('\n') + roff(option.help) + QLatin1Char('\n');
    }
    page += QStringLiteral(".SH NOTES\n");
    for (const QString& paragraph : closingParagraphs())
        page += roff(paragraph) + QStringLiteral("\n.PP\n");
    return page;
}

QString completion()
{
    QStringList options, takesFile, takesFolder, takesNumber;
    QString choices; // one case line per option that takes one of some words
    for (const OptionHelp& option : optionHelp()) {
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

bool writeWhole(const QString& path, const QString& text)
{
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: glintmark-make-manual FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())
        || !writeWhole(folder.filePath(QStringLiteral("glintmark-extract.1")), manualPage())
        || !writeWhole(folder.filePath(QStringLiteral("glintmark-extract")), completion())) {
        std::fprintf(stderr, "glintmark-make-manual: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
