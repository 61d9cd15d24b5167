#include "extract_command.h"

#include "platform/native_path.h"

#include <QHash>
#include <QRegularExpression>
#include <getopt.h>
#include <vector>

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

namespace {

using ValueParser = std::optional<QString> (*)(const QString& option, const QString& value, CommandLine& out);

std::optional<QString> parseFormat(const QString&, const QString& v, CommandLine& out)
{
    const QHash<QString, CommandLine::Format> formats{{QStringLiteral("jpg"), CommandLine::Format::Jpeg},
                                                      {QStringLiteral("bmp"), CommandLine::Format::Bmp},
                                                      {QStringLiteral("png"), CommandLine::Format::Png},
                                                      {QStringLiteral("original"), CommandLine::Format::Original}};
    if (!formats.contains(v))
        return QStringLiteral("--format takes jpg, bmp, png or original");
    out.format = formats.value(v);
    return std::nullopt;
}

std::optional<QString> parseNames(const QString&, const QString& v, CommandLine& out)
{
    if (v != QLatin1String("number") && v != QLatin1String("inserted"))
        return QStringLiteral("--names takes number or inserted");
    out.insertedNames = v == QLatin1String("inserted");
    return std::nullopt;
}

std::optional<QString> parseReader(const QString&, const QString& v, CommandLine& out)
{
    const QHash<QString, CommandLine::Reader> readers{{QStringLiteral("auto"), CommandLine::Reader::Auto},
                                                      {QStringLiteral("publisher"), CommandLine::Reader::Publisher},
                                                      {QStringLiteral("built-in"), CommandLine::Reader::BuiltIn}};
    if (!readers.contains(v))
        return QStringLiteral("--reader takes auto, publisher or built-in");
    out.reader = readers.value(v);
    return std::nullopt;
}

std::optional<QString> parseQuality(const QString&, const QString& v, CommandLine& out)
{
    bool ok = false;
    const int q = v.toInt(&ok);
    if (!ok || q < 1 || q > 100)
        return QStringLiteral("--quality takes a number from 1 to 100");
    out.quality = q;
    return std::nullopt;
}

std::optional<QString> parseJobs(const QString& option, const QString& v, CommandLine& out)
{
    bool ok = false;
    const int jobs = v.toInt(&ok);
    if (!ok || jobs < 1 || jobs > 256)
        return QStringLiteral("%1 takes a number from 1 to 256").arg(option);
    out.jobs = jobs;
    return std::nullopt;
}

// "3", "2-5" or "4-": pages counted from 1.
std::optional<QString> parsePages(const QString&, const QString& v, CommandLine& out)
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
std::optional<QString> parseMinimumSize(const QString&, const QString& v, CommandLine& out)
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
std::optional<QString> parseName(const QString& option, const QString& v, CommandLine& out)
{
    if (v.isEmpty())
        return QStringLiteral("%1 takes a name").arg(option);
    out.*field = v;
    return std::nullopt;
}

} // namespace

namespace {

// An argument as getopt reads it: the file system's bytes on Linux (a name
// need not be UTF-8), UTF-8 on Windows; and back.
QByteArray argumentBytes(const QString& argument)
{
#ifdef Q_OS_WIN
    return argument.toUtf8();
#else
    return nativePath(argument);
#endif
}

QString argumentText(const char* bytes)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(bytes);
#else
    return pathFromNative(QByteArray(bytes));
#endif
}

// The long options an unknown or unclear one could have meant.
QStringList optionsStartingWith(const QString& given)
{
    QStringList found;
    const QString name = given.section(QLatin1Char('='), 0, 0);
    for (const OptionHelp& option : optionHelp())
        if (option.name != QLatin1String("--") && option.name.startsWith(name))
            found.append(option.name);
    return found;
}

} // namespace

std::optional<QString> parseCommandLine(const QStringList& arguments, CommandLine& out)
{
    const QHash<QString, ValueParser> withValue{{QStringLiteral("--format"), parseFormat},
                                                {QStringLiteral("--names"), parseNames},
                                                {QStringLiteral("--quality"), parseQuality},
                                                {QStringLiteral("--jobs"), parseJobs},
                                                {QStringLiteral("--reader"), parseReader},
                                                {QStringLiteral("--pages"), parsePages},
                                                {QStringLiteral("--min-size"), parseMinimumSize},
                                                {QStringLiteral("--out"), parseName<&CommandLine::outputFolder>},
                                                {QStringLiteral("--manifest"), parseName<&CommandLine::manifestFile>},
                                                {QStringLiteral("--report"), parseName<&CommandLine::reportFile>},
                                                {QStringLiteral("--resume"), parseName<&CommandLine::resumeFile>},
                                                {QStringLiteral("--files-from"), parseName<&CommandLine::filesFrom>}};
    const QHash<QString, bool CommandLine::*> flags{{QStringLiteral("--help"), &CommandLine::help},
                                                    {QStringLiteral("--version"), &CommandLine::version},
                                                    {QStringLiteral("--list"), &CommandLine::listOnly},
                                                    {QStringLiteral("--list-pictures"), &CommandLine::listPictures},
                                                    {QStringLiteral("--json"), &CommandLine::json},
                                                    {QStringLiteral("--verbose"), &CommandLine::verbose},
                                                    {QStringLiteral("--quiet"), &CommandLine::quiet},
                                                    {QStringLiteral("--keep-folders"), &CommandLine::keepFolders},
                                                    {QStringLiteral("--unique"), &CommandLine::unique},
                                                    {QStringLiteral("--salvage"), &CommandLine::salvage},
                                                    {QStringLiteral("--null"), &CommandLine::nullSeparated}};

    // getopt_long's tables from the one option table: long options by their
    // index there, short ones by their letter.
    const QList<OptionHelp> table = optionHelp();
    QList<QByteArray> longNames;
    std::vector<option> longOptions;
    QByteArray shortOptions(":"); // a missing value is told apart from an unknown option
    QHash<int, QString> shortToLong;
    for (const OptionHelp& o : table) {
        if (o.name == QLatin1String("--"))
            continue;
        longNames.append(o.name.mid(2).toLatin1());
        if (!o.shortName.isEmpty()) {
            const char letter = o.shortName.at(1).toLatin1();
            shortOptions += letter;
            if (!o.value.isEmpty())
                shortOptions += ':';
            shortToLong.insert(letter, o.name);
        }
    }
    constexpr int firstLongValue = 256; // past every letter
    int index = 0;
    for (const OptionHelp& o : table) {
        if (o.name == QLatin1String("--"))
            continue;
        // Each its own value: glibc takes an abbreviation that fits two
        // options as the first of them when their values are alike.
        longOptions.push_back({longNames.at(index).constData(), o.value.isEmpty() ? no_argument : required_argument,
                               nullptr, firstLongValue + index});
        ++index;
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});
    QList<QByteArray> bytes{"glintmark-extract"};
    for (const QString& a : arguments)
        bytes.append(argumentBytes(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    // The parse's own state starts afresh, and it says nothing itself.
    optind = 0;
    opterr = 0;
    const int argc = int(argv.size()) - 1;
    for (;;) {
        int longIndex = -1;
        const int got = getopt_long(argc, argv.data(), shortOptions.constData(), longOptions.data(), &longIndex);
        if (got == -1)
            break;
        const QString given = argumentText(argv[std::max(1, optind - 1)]);
        if (got == '?' || got == ':') {
            // Long options set no letter of their own.
            const bool isLong = optopt == 0 || optopt >= firstLongValue;
            const QString shown = isLong ? given.section(QLatin1Char('='), 0, 0) : QStringLiteral("-") + QChar(optopt);
            const QStringList meant = isLong ? optionsStartingWith(given) : QStringList();
            if (got == ':')
                return QStringLiteral("%1 needs a value").arg(isLong && meant.size() == 1 ? meant.first() : shown);
            if (meant.size() > 1)
                return QStringLiteral("%1 could be %2").arg(shown, meant.join(QStringLiteral(" or ")));
            if (meant.size() == 1 && given.contains(QLatin1Char('=')))
                return QStringLiteral("%1 takes no value").arg(meant.first());
            return QStringLiteral("unknown option %1 (a PATH that starts with - goes after --)").arg(shown);
        }
        const QString name = got >= firstLongValue
            ? QStringLiteral("--") + QString::fromLatin1(longOptions.at(size_t(got - firstLongValue)).name)
            : shortToLong.value(got);
        if (flags.contains(name)) {
            out.*flags.value(name) = true;
        } else if (withValue.contains(name)) {
            if (auto problem = withValue.value(name)(name, argumentText(optarg), out))
                return problem;
        }
    }
    for (int i = optind; i < argc; ++i)
        out.paths.append(argumentText(argv[size_t(i)]));
    if (out.quiet && out.verbose)
        return QStringLiteral("--quiet and --verbose ask for opposite things");
    if (out.keepFolders && out.outputFolder.isEmpty())
        return QStringLiteral("--keep-folders goes with --out");
    if (out.nullSeparated && out.filesFrom.isEmpty() && !out.listOnly)
        return QStringLiteral("--null goes with --files-from or --list");
    if (out.salvage && out.reader == CommandLine::Reader::Publisher)
        return QStringLiteral("--salvage reads documents with the built-in reader, not with --reader publisher");
    if (!out.resumeFile.isEmpty()) {
        if (!out.manifestFile.isEmpty())
            return QStringLiteral("--resume goes on with its own manifest: leave --manifest out");
        // Which file a repeat points to depends on every document before
        // it, finished ones too; a resumed run does not know them all.
        if (out.unique)
            return QStringLiteral("--resume does not go with --unique");
        if (out.insertedNames)
            return QStringLiteral("--resume does not go with --names inserted");
        if (out.resumeFile == QLatin1String("-"))
            return QStringLiteral("--resume takes the manifest file of the stopped run");
        out.manifestFile = out.resumeFile;
    }
    if (out.listPictures) {
        for (const auto& [given, what] :
             {std::pair{!out.manifestFile.isEmpty(), "--manifest"}, std::pair{!out.reportFile.isEmpty(), "--report"},
              std::pair{out.salvage, "--salvage"}, std::pair{out.json, "--json"}, std::pair{out.listOnly, "--list"}})
            if (given)
                return QStringLiteral("--list-pictures does not go with %1").arg(QLatin1String(what));
    }
    if (out.manifestFile == QLatin1String("-") && out.json)
        return QStringLiteral("--manifest - and --json both want standard output");
    if (!out.help && !out.version && out.paths.isEmpty() && out.filesFrom.isEmpty())
        return QStringLiteral("no document or folder given");
    return std::nullopt;
}

} // namespace glintmark::cli
