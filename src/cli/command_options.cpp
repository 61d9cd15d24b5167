// The option table: each option's name, where its value goes, and its help.
#include "command_options.h"

#include <QHash>
#include <QRegularExpression>

namespace glintmark::cli {

namespace {

std::optional<QString> takeFormat(const QString&, const QString& v, CommandLine& out)
{
    const QHash<QString, FileFormat> formats{{QStringLiteral("jpg"), FileFormat::Jpeg},
                                             {QStringLiteral("bmp"), FileFormat::Bmp},
                                             {QStringLiteral("png"), FileFormat::Png},
                                             {QStringLiteral("original"), FileFormat::Original}};
    if (!formats.contains(v))
        return QStringLiteral("--format takes jpg, bmp, png or original");
    out.format = formats.value(v);
    return std::nullopt;
}

std::optional<QString> takeNames(const QString&, const QString& v, CommandLine& out)
{
    if (v != QLatin1String("number") && v != QLatin1String("inserted"))
        return QStringLiteral("--names takes number or inserted");
    out.insertedNames = v == QLatin1String("inserted");
    return std::nullopt;
}

std::optional<QString> takeReader(const QString&, const QString& v, CommandLine& out)
{
    const std::optional<ReaderChoice> reader = readerChoiceFromText(v);
    if (!reader)
        return QStringLiteral("--reader takes auto, publisher or built-in");
    out.reader = *reader;
    return std::nullopt;
}

std::optional<QString> takeQuality(const QString&, const QString& v, CommandLine& out)
{
    bool ok = false;
    const int q = v.toInt(&ok);
    if (!ok || q < 1 || q > 100)
        return QStringLiteral("--quality takes a number from 1 to 100");
    out.quality = q;
    return std::nullopt;
}

std::optional<QString> takeJobs(const QString& option, const QString& v, CommandLine& out)
{
    bool ok = false;
    const int jobs = v.toInt(&ok);
    if (!ok || jobs < 1 || jobs > 256)
        return QStringLiteral("%1 takes a number from 1 to 256").arg(option);
    out.jobs = jobs;
    return std::nullopt;
}

// "3", "2-5" or "4-": pages counted from 1.
std::optional<QString> takePages(const QString&, const QString& v, CommandLine& out)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,6})(?:(-)([0-9]{1,6})?)?$"));
    const QRegularExpressionMatch m = form.match(v);
    const QString problem = QStringLiteral("--pages takes a page or a range of pages: 3, 2-5 or 4-");
    if (!m.hasMatch())
        return problem;
    const int first = m.captured(1).toInt();
    const int last = m.captured(3).isEmpty() ? (m.captured(2).isEmpty() ? first : std::numeric_limits<int>::max())
                                             : m.captured(3).toInt();
    if (first < 1 || last < first)
        return problem;
    out.firstPage = first;
    out.lastPage = last;
    return std::nullopt;
}

// "64x64": width and height in pixels.
std::optional<QString> takeMinimumSize(const QString&, const QString& v, CommandLine& out)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,6})[xX]([0-9]{1,6})$"));
    const QRegularExpressionMatch m = form.match(v);
    if (!m.hasMatch())
        return QStringLiteral("--min-size takes a width and a height in pixels: 64x64");
    out.minimumSize = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return std::nullopt;
}

// An option whose value is a file or folder name, not empty.
template <QString CommandLine::*field>
std::optional<QString> takeName(const QString& option, const QString& v, CommandLine& out)
{
    if (v.isEmpty())
        return QStringLiteral("%1 takes a name").arg(option);
    out.*field = v;
    return std::nullopt;
}

} // namespace

// --help, the manual page and the shell completion are all made from these.
const QList<CommandOption>& commandOptions()
{
    static const QList<CommandOption> options{
        {QStringLiteral("--format"),
         ValueTaker(takeFormat),
         QStringLiteral("jpg|bmp|png|original"),
         QStringLiteral("picture format (default jpg); png is lossless and keeps transparency; original writes each "
                        "picture's own bytes as the document stores them (.jpg, .png, .gif, .tif, .bmp, .wmf, .emf), "
                        "uncropped and without the frame's settings, and PNG for what has no stored file of its own"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--quality"),
         ValueTaker(takeQuality),
         QStringLiteral("N"),
         QStringLiteral("JPEG quality, 1 to 100 (default 85)"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--out"),
         ValueTaker(takeName<&CommandLine::outputFolder>),
         QStringLiteral("DIR"),
         QStringLiteral("write into DIR (made if missing) instead of beside each document"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--keep-folders"),
         &CommandLine::keepFolders,
         {},
         QStringLiteral("with --out: keep each document's folder, relative to the PATH given"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--names"),
         ValueTaker(takeNames),
         QStringLiteral("number|inserted"),
         QStringLiteral("how pictures are named: number (default) after the document and the shape's number; "
                        "inserted under the name of the file or address each was inserted from, where the "
                        "document keeps it (Perfect 32 Dental Care LOGO.jpg), made safe for the file system and "
                        "told apart with (2), (3)... when two share it; with --keep-folders, one folder per "
                        "document"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--unique"),
         &CommandLine::unique,
         {},
         QStringLiteral("a picture already written in this run, drawn the same way, is not written again (with "
                        "--format original: the same stored bytes); the manifest points to the first file"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--manifest"),
         ValueTaker(takeName<&CommandLine::manifestFile>),
         QStringLiteral("FILE"),
         QStringLiteral("write one JSON line per picture placement to FILE (- for standard output), as the run "
                        "goes: document, page, number, file, kind, stored format, sizes, position, crop, SHA-256"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--resume"),
         ValueTaker(takeName<&CommandLine::resumeFile>),
         QStringLiteral("MANIFEST"),
         QStringLiteral("go on with a run that was stopped, from its --manifest: documents whose pictures are all "
                        "in it, on disk as recorded, are skipped; the rest are read again, and the manifest goes "
                        "on"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--report"),
         ValueTaker(takeName<&CommandLine::reportFile>),
         QStringLiteral("FILE.html"),
         QStringLiteral("write one page showing every picture written as a thumbnail, by document and page"),
         {},
         QStringLiteral("Writing pictures")},
        {QStringLiteral("--files-from"),
         ValueTaker(takeName<&CommandLine::filesFrom>),
         QStringLiteral("FILE"),
         QStringLiteral("read more PATHs from FILE (- for standard input), one a line"),
         {},
         QStringLiteral("Choosing documents")},
        {QStringLiteral("--null"),
         &CommandLine::nullSeparated,
         {},
         QStringLiteral("with --files-from: the PATHs are separated by NUL characters; with --list: the names "
                        "are written so"),
         QStringLiteral("-0"),
         QStringLiteral("Choosing documents")},
        {QStringLiteral("--list"),
         &CommandLine::listOnly,
         {},
         QStringLiteral("print the documents that would be read, and stop"),
         {},
         QStringLiteral("Choosing documents")},
        {QStringLiteral("--pages"),
         ValueTaker(takePages),
         QStringLiteral("N[-M]"),
         QStringLiteral("only the pictures on page N, or pages N to M (N- : from N to the end); the others keep "
                        "their numbers in the names"),
         {},
         QStringLiteral("Choosing pictures")},
        {QStringLiteral("--min-size"),
         ValueTaker(takeMinimumSize),
         QStringLiteral("WxH"),
         QStringLiteral("leave out pictures narrower than W or lower than H pixels as drawn (rules, bullets, "
                        "pattern tiles)"),
         {},
         QStringLiteral("Choosing pictures")},
        {QStringLiteral("--list-pictures"),
         &CommandLine::listPictures,
         {},
         QStringLiteral("write nothing; list every picture a run would write: page, number, kind, stored format, "
                        "size in pixels, placed size in points, resolution as placed (pixels per inch), document"),
         {},
         QStringLiteral("Choosing pictures")},
        {QStringLiteral("--scratch-area"),
         &CommandLine::scratchArea,
         {},
         QStringLiteral("write the pictures left in the scratch area too (off every page), numbered after the "
                        "document's other shapes; without it they are only counted"),
         {},
         QStringLiteral("Choosing pictures")},
        {QStringLiteral("--salvage"),
         &CommandLine::salvage,
         {},
         QStringLiteral("from a document whose structure cannot be read, recover every picture whose bytes are "
                        "whole, as document-salvaged-N.ext"),
         {},
         QStringLiteral("Choosing pictures")},
        {QStringLiteral("--jobs"), ValueTaker(takeJobs), QStringLiteral("N"),
         QStringLiteral("read N documents at once, each in a reader of its own (default: the number of processors, "
                        "at most 4, and no more than the memory holds at 2 GiB a reader); file names, numbering, "
                        "messages and the summary are those of --jobs 1"),
         QStringLiteral("-j"), QStringLiteral("Reading")},
        {QStringLiteral("--reader"),
         ValueTaker(takeReader),
         QStringLiteral("auto|publisher|built-in"),
         QStringLiteral("who reads the documents: Microsoft Publisher itself (Windows, where it is installed) or the "
                        "built-in reader; auto (the default) takes Publisher where it can be started"),
         {},
         QStringLiteral("Reading"),
         true},
        {QStringLiteral("--json"),
         &CommandLine::json,
         {},
         QStringLiteral("print a summary as JSON on standard output"),
         {},
         QStringLiteral("Messages")},
        {QStringLiteral("--verbose"),
         &CommandLine::verbose,
         {},
         QStringLiteral("name every picture written on standard error"),
         QStringLiteral("-v"),
         QStringLiteral("Messages")},
        {QStringLiteral("--quiet"),
         &CommandLine::quiet,
         {},
         QStringLiteral("print nothing but errors (no progress line and no closing summary on a terminal)"),
         QStringLiteral("-q"),
         QStringLiteral("Messages")},
        {QStringLiteral("--help"),
         &CommandLine::help,
         {},
         QStringLiteral("show this text"),
         QStringLiteral("-h"),
         QStringLiteral("Other")},
        {QStringLiteral("--version"),
         &CommandLine::version,
         {},
         QStringLiteral("show the version and the readers built in"),
         {},
         QStringLiteral("Other")},
        {QStringLiteral("--"),
         {},
         {},
         QStringLiteral("what follows is a PATH, even when it starts with -"),
         {},
         QStringLiteral("Other")},
    };
    return options;
}

bool shownHere(const CommandOption& option)
{
#ifdef Q_OS_WIN
    Q_UNUSED(option);
    return true;
#else
    return !option.windowsOnly;
#endif
}

} // namespace glintmark::cli
