// What glintmark-extract says of itself: --help, --version, the usage error
// and the option table the manual page and shell completion are made from.

#include "extract_command.h"

namespace glintmark::cli {

// --help, the manual page and the shell completion are all made from these.
QList<OptionHelp> optionHelp()
{
    return {
        {QStringLiteral("--format"),
         QStringLiteral("jpg|bmp|png|original"),
         QStringLiteral("picture format (default jpg); png is lossless and keeps transparency; original writes each "
                        "picture's own bytes as the document stores them (.jpg, .png, .gif, .tif, .bmp, .wmf, .emf), "
                        "uncropped and without the frame's settings, and PNG for what has no stored file of its own"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--quality"),
         QStringLiteral("N"),
         QStringLiteral("JPEG quality, 1 to 100 (default 85)"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--out"),
         QStringLiteral("DIR"),
         QStringLiteral("write into DIR (made if missing) instead of beside each document"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--keep-folders"),
         {},
         QStringLiteral("with --out: keep each document's folder, relative to the PATH given"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--names"),
         QStringLiteral("number|inserted"),
         QStringLiteral("how pictures are named: number (default) after the document and the shape's number; "
                        "inserted under the name of the file or address each was inserted from, where the "
                        "document keeps it (Perfect 32 Dental Care LOGO.jpg), made safe for the file system and "
                        "told apart with (2), (3)... when two share it; with --keep-folders, one folder per "
                        "document"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--unique"),
         {},
         QStringLiteral("a picture already written in this run, drawn the same way, is not written again (with "
                        "--format original: the same stored bytes); the manifest points to the first file"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--manifest"),
         QStringLiteral("FILE"),
         QStringLiteral("write one JSON line per picture placement to FILE (- for standard output), as the run "
                        "goes: document, page, number, file, kind, stored format, sizes, position, crop, SHA-256"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--resume"),
         QStringLiteral("MANIFEST"),
         QStringLiteral("go on with a run that was stopped, from its --manifest: documents whose pictures are all "
                        "in it, on disk as recorded, are skipped; the rest are read again, and the manifest goes "
                        "on"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--report"),
         QStringLiteral("FILE.html"),
         QStringLiteral("write one page showing every picture written as a thumbnail, by document and page"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--files-from"),
         QStringLiteral("FILE"),
         QStringLiteral("read more PATHs from FILE (- for standard input), one a line"),
         {},
         QStringLiteral("Choosing documents")},
        {QStringLiteral("--null"),
         {},
         QStringLiteral("with --files-from: the PATHs are separated by NUL characters; with --list: the names "
                        "are written so"),
         QStringLiteral("-0"),
         QStringLiteral("Choosing documents")},
        {QStringLiteral("--list"),
         {},
         QStringLiteral("print the documents that would be read, and stop"),
         {},
         QStringLiteral("Choosing documents")},
        {QStringLiteral("--pages"),
         QStringLiteral("N[-M]"),
         QStringLiteral("only the pictures on page N, or pages N to M (N- : from N to the end); the others keep "
                        "their numbers in the names"),
         {},
         QStringLiteral("Choosing pictures")},
        {QStringLiteral("--min-size"),
         QStringLiteral("WxH"),
         QStringLiteral("leave out pictures narrower than W or lower than H pixels as drawn (rules, bullets, "
                        "pattern tiles)"),
         {},
         QStringLiteral("Choosing pictures")},
        {QStringLiteral("--list-pictures"),
         {},
         QStringLiteral("write nothing; list every picture a run would write: page, number, kind, stored format, "
                        "size in pixels, placed size in points, resolution as placed (pixels per inch), document"),
         {},
         QStringLiteral("Choosing pictures")},
        {QStringLiteral("--scratch-area"),
         {},
         QStringLiteral("write the pictures left in the scratch area too (off every page), numbered after the "
                        "document's other shapes; without it they are only counted"),
         {},
         QStringLiteral("Choosing pictures")},
        {QStringLiteral("--salvage"),
         {},
         QStringLiteral("from a document whose structure cannot be read, recover every picture whose bytes are "
                        "whole, as document-salvaged-N.ext"),
         {},
         QStringLiteral("Choosing pictures")},
        {QStringLiteral("--jobs"), QStringLiteral("N"),
         QStringLiteral("read N documents at once, each in a reader of its own (default: the number of processors, "
                        "at most 4, and no more than the memory holds at 2 GiB a reader); file names, numbering, "
                        "messages and the summary are those of --jobs 1"),
         QStringLiteral("-j"), QStringLiteral("Reading")},
        {QStringLiteral("--reader"),
         QStringLiteral("auto|publisher|built-in"),
         QStringLiteral("who reads the documents: Microsoft Publisher itself (Windows, where it is installed) or the "
                        "built-in reader; auto (the default) takes Publisher where it can be started"),
         {},
         QStringLiteral("Reading"),
         true},
        {QStringLiteral("--json"),
         {},
         QStringLiteral("print a summary as JSON on standard output"),
         {},
         QStringLiteral("Messages")},
        {QStringLiteral("--verbose"),
         {},
         QStringLiteral("name every picture written on standard error"),
         QStringLiteral("-v"),
         QStringLiteral("Messages")},
        {QStringLiteral("--quiet"),
         {},
         QStringLiteral("print nothing but errors (no progress line and no closing summary on a terminal)"),
         QStringLiteral("-q"),
         QStringLiteral("Messages")},
        {QStringLiteral("--help"), {}, QStringLiteral("show this text"), QStringLiteral("-h"), QStringLiteral("Other")},
        {QStringLiteral("--version"),
         {},
         QStringLiteral("show the version and the readers built in"),
         {},
         QStringLiteral("Other")},
        {QStringLiteral("--"),
         {},
         QStringLiteral("what follows is a PATH, even when it starts with -"),
         {},
         QStringLiteral("Other")},
    };
}

QStringList descriptionParagraphs()
{
    return {
        QStringLiteral("Writes every picture of each Publisher document (.pub) as a JPEG, BMP or PNG file, or as "
                       "the document stores it, named after the document and the shape's number in it (news-3.jpg "
                       "is the third shape of news.pub; shapes without a picture, such as text boxes, use up a "
                       "number too). A picture comes out as its page shows it: cropped, flipped, turned and "
                       "recoloured as its frame says."),
        QStringLiteral("A run never replaces a picture it wrote itself: when two documents of the run would give the "
                       "same name, the later one's pictures are told apart in the document part (Publication1 "
                       "(2)-1.jpg)."),
    };
}

QStringList closingParagraphs()
{
    return {
        QStringLiteral("A PATH that is a folder is searched, with its subfolders, for *.pub files."),
        QStringLiteral("Exit status: 0 every document was read, 1 a document failed (a salvaged document too) or "
                       "an output could not be written, 2 bad usage."),
        QStringLiteral("Report bugs to: " GLINTMARK_SUPPORT_EMAIL),
        QStringLiteral("Glintmark home page: <" GLINTMARK_HOMEPAGE ">"),
    };
}

namespace {

// Words filled into lines of at most `width` characters.
QStringList wrapped(const QString& text, int width)
{
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines.append(line);
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

} // namespace

QString versionText()
{
    QString text
        = QStringLiteral("glintmark-extract " GLINTMARK_VERSION "\nReaders: the built-in reader (Publisher 1.0 "
                         "to 2010 and the later versions that keep its layout: 2013, 2016, 2019, 2021, 365)");
#ifdef Q_OS_WIN
    text += QStringLiteral("; Microsoft Publisher through automation, where it is installed");
#endif
    return text + QLatin1Char('\n');
}

QString usageErrorText(const QString& problem)
{
    // One line a user can act on; the whole help is one option away.
    return QStringLiteral("glintmark-extract: %1\nTry 'glintmark-extract --help'.\n").arg(problem);
}

bool shownHere(const OptionHelp& option)
{
#ifdef Q_OS_WIN
    Q_UNUSED(option);
    return true;
#else
    return !option.windowsOnly;
#endif
}

QString usageText()
{
    QString text = QStringLiteral("Usage: glintmark-extract [OPTION]... [--] PATH...\n");
    for (const QString& paragraph : descriptionParagraphs())
        text += QLatin1Char('\n') + wrapped(paragraph, 78).join(QLatin1Char('\n')) + QLatin1Char('\n');
    constexpr int helpColumn = 32;
    QString group;
    for (const OptionHelp& option : optionHelp()) {
        if (!shownHere(option))
            continue;
        if (option.group != group) {
            group = option.group;
            text += QLatin1Char('\n') + group + QStringLiteral(":\n");
        }
        // GNU's layout: the short name first where there is one, long names in one column.
        QString head
            = option.shortName.isEmpty() ? QStringLiteral("      ") : QStringLiteral("  %1, ").arg(option.shortName);
        head += option.name;
        if (!option.value.isEmpty())
            head += QLatin1Char(' ') + option.value;
        const QStringList lines = wrapped(option.help, 78 - helpColumn);
        if (head.size() >= helpColumn - 1) {
            text += head + QLatin1Char('\n');
            head.clear();
        }
        for (const QString& line : lines) {
            text += head.leftJustified(helpColumn) + line + QLatin1Char('\n');
            head.clear();
        }
    }
    for (const QString& paragraph : closingParagraphs())
        text += QLatin1Char('\n') + wrapped(paragraph, 78).join(QLatin1Char('\n')) + QLatin1Char('\n');
    return text;
}

} // namespace glintmark::cli
