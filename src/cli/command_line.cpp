#include "command_line.h"

#include "command_options.h"

#include "platform/native_path.h"

#include <QHash>
#include <QRegularExpression>
#include <getopt.h>
#include <vector>

namespace glintmark::cli {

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

// Must undo exactly what argumentBytes does, or paths would change on their way through
// getopt_long.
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
    for (const CommandOption& option : commandOptions())
        if (option.name != QLatin1String("--") && option.name.startsWith(name))
            found.append(option.name);
    return found;
}

} // namespace

std::optional<QString> parseCommandLine(const QStringList& arguments, CommandLine& out)
{
    // getopt_long's tables from the one option table: long options by their
    // row there, short ones by their letter.
    QList<const CommandOption*> rows;
    for (const CommandOption& o : commandOptions())
        if (o.name != QLatin1String("--"))
            rows.append(&o);
    QList<QByteArray> longNames;
    std::vector<option> longOptions;
    QByteArray shortOptions(":"); // a missing value is told apart from an unknown option
    QHash<int, const CommandOption*> byLetter;
    constexpr int firstLongValue = 256; // past every letter
    for (const CommandOption* o : rows) {
        longNames.append(o->name.mid(2).toLatin1());
        if (!o->shortName.isEmpty()) {
            const char letter = o->shortName.at(1).toLatin1();
            shortOptions += letter;
            if (o->takesValue())
                shortOptions += ':';
            byLetter.insert(letter, o);
        }
    }
    for (qsizetype index = 0; index < rows.size(); ++index) {
        // Each its own value: glibc takes an abbreviation that fits two
        // options as the first of them when their values are alike.
        longOptions.push_back({longNames.at(index).constData(),
                               rows.at(index)->takesValue() ? required_argument : no_argument, nullptr,
                               firstLongValue + int(index)});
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
        const CommandOption* row = got >= firstLongValue ? rows.at(got - firstLongValue) : byLetter.value(got);
        if (const auto flag = std::get_if<bool CommandLine::*>(&row->destination)) {
            out.** flag = true;
        } else if (const auto take = std::get_if<ValueTaker>(&row->destination)) {
            if (auto problem = (*take)(row->name, argumentText(optarg), out))
                return problem;
        } else {
            // A row the table gives no destination: never passed over.
            return QStringLiteral("%1 is not taken by this build").arg(row->name);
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
    if (out.salvage && out.reader == ReaderChoice::Publisher)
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

QString usageErrorText(const QString& problem)
{
    // One line a user can act on; the whole help is one option away.
    return QStringLiteral("glintmark-extract: %1\nTry 'glintmark-extract --help'.\n").arg(problem);
}

} // namespace glintmark::cli
