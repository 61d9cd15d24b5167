#include "extract_command.h"

#include <QHash>

namespace glintmark::cli {

QString usageText()
{
    return QStringLiteral(
        "Usage: glintmark-extract [--format jpg|bmp] [--quality N] [--out DIR [--keep-folders]] [--list] [--json]\n"
        "                         [--verbose] [--] PATH...\n"
        "\n"
        "Writes every picture of each Publisher document (.pub) as a JPEG or BMP file,\n"
        "named after the document and the shape's number in it (news-3.jpg is the\n"
        "third shape of news.pub; shapes without a picture, such as text boxes, use\n"
        "up a number too). A run never replaces a picture it wrote itself: when two\n"
        "documents of the run would give the same name, the later one's pictures are\n"
        "told apart in the document part (Publication1 (2)-1.jpg).\n"
        "\n"
        "  --format jpg|bmp  picture format (default jpg)\n"
        "  --quality N       JPEG quality, 1 to 100 (default 85)\n"
        "  --out DIR         write into DIR (made if missing) instead of beside each document\n"
        "  --keep-folders    with --out: keep each document's folder, relative to the PATH given\n"
        "  --list            print the documents that would be read, and stop\n"
        "  --json            print a summary as JSON on standard output\n"
        "  --verbose         name every picture written on standard error\n"
        "  --help            show this text\n"
        "  --                what follows is a PATH, even when it starts with -\n"
        "\n"
        "A PATH that is a folder is searched, with its subfolders, for *.pub files.\n"
        "Exit status: 0 every document was read, 1 a document failed, 2 bad usage.\n");
}

namespace {

using ValueParser = std::optional<QString> (*)(const QString& value, CommandLine& out);

std::optional<QString> parseFormat(const QString& v, CommandLine& out)
{
    if (v != QLatin1String("jpg") && v != QLatin1String("bmp"))
        return QStringLiteral("--format takes jpg or bmp");
    out.jpeg = v == QLatin1String("jpg");
    return std::nullopt;
}

std::optional<QString> parseQuality(const QString& v, CommandLine& out)
{
    bool ok = false;
    const int q = v.toInt(&ok);
    if (!ok || q < 1 || q > 100)
        return QStringLiteral("--quality takes a number from 1 to 100");
    out.quality = q;
    return std::nullopt;
}

std::optional<QString> parseOut(const QString& v, CommandLine& out)
{
    if (v.isEmpty())
        return QStringLiteral("--out takes a folder");
    out.outputFolder = v;
    return std::nullopt;
}

} // namespace

std::optional<QString> parseCommandLine(const QStringList& arguments, CommandLine& out)
{
    const QHash<QString, ValueParser> withValue{{QStringLiteral("--format"), parseFormat},
                                                {QStringLiteral("--quality"), parseQuality},
                                                {QStringLiteral("--out"), parseOut}};
    const QHash<QString, bool CommandLine::*> flags{{QStringLiteral("--help"), &CommandLine::help},
                                                    {QStringLiteral("-h"), &CommandLine::help},
                                                    {QStringLiteral("--list"), &CommandLine::listOnly},
                                                    {QStringLiteral("--json"), &CommandLine::json},
                                                    {QStringLiteral("--verbose"), &CommandLine::verbose},
                                                    {QStringLiteral("-v"), &CommandLine::verbose},
                                                    {QStringLiteral("--keep-folders"), &CommandLine::keepFolders}};
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            out.paths.append(a);
        } else if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (flags.contains(a)) {
            out.*flags.value(a) = true;
        } else if (withValue.contains(a)) {
            if (i + 1 >= arguments.size())
                return QStringLiteral("%1 needs a value").arg(a);
            if (auto problem = withValue.value(a)(arguments.at(++i), out))
                return problem;
        } else {
            return QStringLiteral("unknown option %1 (a PATH that starts with - goes after --)").arg(a);
        }
    }
    if (out.keepFolders && out.outputFolder.isEmpty())
        return QStringLiteral("--keep-folders goes with --out");
    if (!out.help && out.paths.isEmpty())
        return QStringLiteral("no document or folder given");
    return std::nullopt;
}

} // namespace glintmark::cli
