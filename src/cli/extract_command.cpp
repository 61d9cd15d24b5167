#include "extract_command.h"

#include "backends/built_in/built_in_publisher.h"
#include "extract/document_walk.h"
#include "extract/picture_writer.h"
#include "filelist/folder_scanner.h"
#include "platform/clipboard.h"
#include "platform/file_attributes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace glintmark::cli {

QString usageText()
{
    return QStringLiteral(
        "Usage: glintmark-extract [--format jpg|bmp] [--quality N] [--out DIR] [--list] [--json] [--verbose] PATH...\n"
        "\n"
        "Writes every picture of each Publisher document (.pub) as a JPEG or BMP file,\n"
        "named after the document and a running number (news-3.jpg).\n"
        "\n"
        "  --format jpg|bmp  picture format (default jpg)\n"
        "  --quality N       JPEG quality, 1 to 100 (default 85)\n"
        "  --out DIR         write into DIR (made if missing) instead of beside each document\n"
        "  --list            print the documents that would be read, and stop\n"
        "  --json            print a summary as JSON on standard output\n"
        "  --verbose         name every picture written on standard error\n"
        "  --help            show this text\n"
        "\n"
        "A PATH that is a folder is searched, with its subfolders, for *.pub files.\n"
        "Exit status: 0 every document was read, 1 a document failed, 2 bad usage.\n");
}

std::optional<QString> parseCommandLine(const QStringList& arguments, CommandLine& out)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        auto value = [&](const QString& name) -> std::optional<QString> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            Q_UNUSED(name);
            return arguments.at(++i);
        };
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out.help = true;
        } else if (a == QLatin1String("--format")) {
            const auto v = value(a);
            if (!v || (*v != QLatin1String("jpg") && *v != QLatin1String("bmp")))
                return QStringLiteral("--format takes jpg or bmp");
            out.jpeg = *v == QLatin1String("jpg");
        } else if (a == QLatin1String("--quality")) {
            const auto v = value(a);
            bool ok = false;
            const int q = v ? v->toInt(&ok) : 0;
            if (!ok || q < 1 || q > 100)
                return QStringLiteral("--quality takes a number from 1 to 100");
            out.quality = q;
        } else if (a == QLatin1String("--out")) {
            const auto v = value(a);
            if (!v || v->isEmpty())
                return QStringLiteral("--out takes a folder");
            out.outputFolder = *v;
        } else if (a == QLatin1String("--list")) {
            out.listOnly = true;
        } else if (a == QLatin1String("--json")) {
            out.json = true;
        } else if (a == QLatin1String("--verbose") || a == QLatin1String("-v")) {
            out.verbose = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return QStringLiteral("unknown option %1").arg(a);
        } else {
            out.paths.append(a);
        }
    }
    if (!out.help && out.paths.isEmpty())
        return QStringLiteral("no document or folder given");
    return std::nullopt;
}

namespace {

void printError(const QString& text)
{
    std::fprintf(stderr, "glintmark-extract: %s\n", qPrintable(text));
}

// Error reports become one plain line each on standard error, and are
// remembered for the summary.
class CommandLineReporter final : public ErrorReporter {
public:
    QString document;
    QMap<QString, QStringList> failures; // document -> reasons
    void report(const ErrorReport& report) override
    {
        printError(
            QStringLiteral("%1: %2 (error %3)").arg(document, report.error.description).arg(report.error.number));
        failures[document].append(report.error.description);
    }
};

class NoYield final : public EventLoop {
public:
    void yield() override { }
};

} // namespace

int runExtractCommand(const CommandLine& command)
{
    if (command.help) {
        std::fputs(qPrintable(usageText()), stdout);
        return 0;
    }
    NativeFileAttributes attributes;
    NoYield loop;
    CommandLineReporter reporter;
    FolderScanner scanner(attributes, loop, reporter);

    QStringList documents;
    bool badPath = false;
    for (const QString& path : command.paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            for (const QString& file : scanner.filesUnder(info.absoluteFilePath(), QStringLiteral("*.pub")))
                documents.append(file);
        } else if (info.exists()) {
            documents.append(info.absoluteFilePath());
        } else {
            printError(QStringLiteral("%1: no such file or folder").arg(path));
            reporter.failures[path].append(QStringLiteral("no such file or folder"));
            badPath = true;
        }
    }
    if (command.listOnly) {
        for (const QString& d : documents)
            std::printf("%s\n", qPrintable(d));
        return badPath ? 1 : 0;
    }

    FixedOutputOptions options;
    options.jpg = command.jpeg;
    options.bmp = !command.jpeg;
    options.quality = command.quality;
    if (command.outputFolder.isEmpty()) {
        options.chosenFolder = false;
        options.beside = true;
    } else {
        if (!QDir().mkpath(command.outputFolder)) {
            printError(QStringLiteral("cannot make the output folder %1").arg(command.outputFolder));
            return 2;
        }
        options.chosenFolder = true;
        options.folder = QFileInfo(command.outputFolder).absoluteFilePath();
    }

    PrivateClipboard clipboard;
    MonotonicClock clock;
    reader::BuiltInPublisher publisher(reader::defaultReaderProgram(), clipboard, loop);
    if (!publisher.available()) {
        printError(QStringLiteral("the built-in reader is missing: %1").arg(reader::defaultReaderProgram()));
        return 1;
    }
    PictureWriter writer(clipboard, options, clock, loop);
    QSet<QString> writtenThisRun;
    int picturesWritten = 0;
    const QString* currentDocument = nullptr;
    writer.onAttempt([&](const QString& name) {
        if (!command.outputFolder.isEmpty() && writtenThisRun.contains(name))
            printError(QStringLiteral("%1: %2 replaces a picture written earlier in this run")
                           .arg(currentDocument ? *currentDocument : QString(), name));
    });
    writer.onWritten([&](const QString& name) {
        writtenThisRun.insert(name);
        ++picturesWritten;
        if (command.verbose)
            std::fprintf(stderr, "%s\n", qPrintable(name));
    });
    DocumentWalk walk(publisher, options, writer, reporter, loop);

    const bool showProgress = ::isatty(STDERR_FILENO) && !command.verbose;
    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = 0; i < documents.size(); ++i) {
        const QString& document = documents.at(i);
        currentDocument = &document;
        reporter.document = document;
        if (showProgress)
            std::fprintf(stderr, "\r[%lld/%lld] %s\033[K", qlonglong(i + 1), qlonglong(documents.size()),
                         qPrintable(QFileInfo(document).fileName()));
        walk.extractImagesByFile(document);
    }
    if (showProgress)
        std::fprintf(stderr, "\r\033[K");
    const double seconds = double(timer.nsecsElapsed()) / 1e9;

    if (command.json) {
        QJsonArray failures;
        for (auto it = reporter.failures.cbegin(); it != reporter.failures.cend(); ++it)
            failures.append(QJsonObject{{QStringLiteral("document"), it.key()},
                                        {QStringLiteral("reasons"), QJsonArray::fromStringList(it.value())}});
        const QJsonObject summary{{QStringLiteral("documents"), qint64(documents.size())},
                                  {QStringLiteral("pictures_written"), picturesWritten},
                                  {QStringLiteral("failures"), failures},
                                  {QStringLiteral("seconds"), seconds}};
        std::printf("%s\n", QJsonDocument(summary).toJson(QJsonDocument::Indented).constData());
    }
    return reporter.failures.isEmpty() ? 0 : 1;
}

} // namespace glintmark::cli
