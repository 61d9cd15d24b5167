#include "extract_command.h"

#include "platform/native_path.h"

#include <QHash>
#include <QRegularExpression>
#include <getopt.h>
#include <vector>

namespace glintmark::cli {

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
                                                    {QStringLiteral("--scratch-area"), &CommandLine::scratchArea},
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
        } else {
            // An option --help lists but nothing here takes: never passed over.
            return QStringLiteral("%1 is not taken by this build").arg(name);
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
