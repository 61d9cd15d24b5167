#include "extract_command.h"

#include "backends/choice/backend_choice.h"
#include "command_help.h"
#include "console_text.h"
#include "document_collection.h"
#include "document_line.h"
#include "document_reporter.h"
#include "extract/document_walk.h"
#include "filelist/folder_scanner.h"
#include "interruption.h"
#include "manifest.h"
#include "path_list.h"
#include "picture_files/picture_writer.h"
#include "picture_files/whole_file.h"
#include "picture_list.h"
#include "picture_report.h"
#include "platform/file_attributes.h"
#include "platform/native_path.h"
#include "platform/picture_memory.h"
#include "resume_point.h"
#include "run_listener.h"
#include "run_summary.h"
#include "salvage_run.h"
#include "terminal_lines.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace glintmark::cli {

namespace {

// A path as the system writes it: with backslashes on Windows, as users
// read and paste paths there.
// Bytes of a name that are not UTF-8 are written \xNN, so nothing is lost.
QString shown(const QString& path)
{
    return shownPath(path);
}

class NoYield final : public EventLoop {
public:
    void yield() override { }
};

// The options the walk reads: the format, and where each document's pictures go.
std::optional<FixedOutputOptions> outputOptions(const CommandLine& command)
{
    FixedOutputOptions options;
    options.format = command.format;
    options.quality = command.quality;
    options.insertedNames = command.insertedNames;
    options.chosenFolder = !command.outputFolder.isEmpty();
    options.beside = command.outputFolder.isEmpty();
    if (options.chosenFolder) {
        // A listing writes nothing, not even the folder.
        if (!command.listPictures && !makeFolders(command.outputFolder)) {
            printError(QStringLiteral("cannot make the output folder %1").arg(shown(command.outputFolder)));
            return std::nullopt;
        }
        options.folder = absolutePath(command.outputFolder);
    }
    return options;
}

constexpr int maxDefaultJobs = 4;
// What one reader may take at most: its memory limit (a picture of the
// largest size allowed, 200 megapixels, takes about 1.6 GB to decode).
constexpr qint64 readerMemoryBytes = format::ReaderLimits().memoryBytes;
// What the program itself may take besides: the largest picture it is
// handed (800 MB at 200 megapixels) and the pictures waiting to be written.
constexpr qint64 programMemoryBytes = (qint64(800) << 20) + (qint64(256) << 20);

// By default as many documents at once as there are processors, at most
// four, and no more than the machine's memory holds with every reader at its
// limit: -j N needs at most N readers' limits and the program's own.
int defaultJobs()
{
    int jobs = std::clamp(QThread::idealThreadCount(), 1, maxDefaultJobs);
    if (const qint64 memory = physicalMemoryBytes(); memory > 0)
        jobs = std::clamp(int((memory - programMemoryBytes) / readerMemoryBytes), 1, jobs);
    return jobs;
}
// Pictures waiting to be encoded and written hold at most this much.
constexpr qint64 maxBackgroundBytes = qint64(256) << 20;

// Who reads the documents. --salvage looks through a document's bytes with
// the built-in reader, so with it auto means the built-in reader (and
// --reader publisher with it is bad usage).
ReaderChoice readerChoice(const CommandLine& command)
{
    if (command.reader == ReaderChoice::Auto && command.salvage)
        return ReaderChoice::BuiltIn;
    return command.reader;
}

// The documents from `first`, as many as are read at once.
QStringList upcoming(const QList<DocumentToRead>& documents, qsizetype first, int jobs)
{
    QStringList paths;
    for (qsizetype i = first; i < documents.size() && i < first + jobs; ++i)
        paths.append(documents.at(i).path);
    return paths;
}

// Where a document's pictures go with --keep-folders: its own folder under
// the output folder, made when missing (unless nothing is written). Empty
// when it cannot be made.
QString keptFolder(const QString& outputFolder, const DocumentToRead& document, bool make)
{
    const QString folder = QDir(outputFolder).filePath(document.relativeFolder);
    return !make || makeFolders(folder) ? QDir::cleanPath(folder) : QString();
}

// One run of the command, as its stages: collect the documents, set up
// the outputs (folder, --resume, manifest), choose the reader, set up writing
// and reporting, walk the documents, summarise. A stage that ends the run
// gives the exit status.
class ExtractRun {
public:
    explicit ExtractRun(const CommandLine& command) : command_(command), scanner_(attributes_, loop_, reporter_) { }

    std::optional<int> collectDocuments();
    std::optional<int> prepareOutputs();
    std::optional<int> chooseReader();
    void setUpWriting();
    void walkDocuments();
    int summarise();

private:
    // One document of the walk: false when it is not read (its folder
    // cannot be made, a stopped run finished it).
    bool readDocument(qsizetype index);
    void showProgress(qsizetype index) const;

    const CommandLine& command_;
    NativeFileAttributes attributes_;
    NoYield loop_;
    DocumentReporter reporter_;
    FolderScanner scanner_;
    DocumentCollection collected_;
    RunSummary summary_;
    std::optional<FixedOutputOptions> options_;
    std::optional<ResumePoint> resume_;
    Manifest manifest_;
    PictureReport report_;
    RunListener listener_{command_, manifest_, report_}; // outlives the writer and the walk it listens to
    std::unique_ptr<Backend> backend_;
    built_in::BuiltInPublisher* builtIn_ = nullptr; // none when Publisher reads
    std::unique_ptr<PictureWriter> writer_;
    std::unique_ptr<BackgroundWriter> background_;
    std::unique_ptr<DocumentWalk> walk_;
    int jobs_ = 1;
    // On a terminal: a progress line while the run goes (not beside
    // --verbose's lines, nor into --list-pictures' rows) and one closing line.
    bool onTerminal_ = false;
    bool showProgress_ = false;
    QElapsedTimer timer_;
    qsizetype documentsRead_ = 0;
};

std::optional<int> ExtractRun::collectDocuments()
{
    QStringList paths = command_.paths;
    if (!command_.filesFrom.isEmpty()) {
        QString problem;
        const auto listed = readPathList(command_.filesFrom, command_.nullSeparated, problem);
        if (!listed) {
            printError(QStringLiteral("%1: %2").arg(shown(command_.filesFrom), problem));
            return 2;
        }
        paths += *listed;
    }
    collected_ = cli::collectDocuments(paths, scanner_);
    for (const Problem& p : collected_.problems) {
        printError(QStringLiteral("%1: %2").arg(shown(p.path), p.reason));
        summary_.failures.append(p);
    }
    if (!command_.listOnly)
        return std::nullopt;
    // The names as the file system has them, as find prints them, for
    // other programs to open; NUL after each with --null, so that a name
    // holding a newline reads back whole (--files-from - --null).
    const char end = command_.nullSeparated ? '\0' : '\n';
    for (const DocumentToRead& d : collected_.documents) {
#ifdef Q_OS_WIN
        writeText(stdout, shown(d.path));
#else
        std::fputs(nativePath(d.path).constData(), stdout);
#endif
        std::fputc(end, stdout);
    }
    return summary_.failures.isEmpty() ? 0 : 1;
}

std::optional<int> ExtractRun::prepareOutputs()
{
    // A folder that cannot be made is no fault of the command line: the run
    // fails (1), as when a picture cannot be written.
    options_ = outputOptions(command_);
    if (!options_)
        return 1;
    if (!command_.resumeFile.isEmpty()) {
        QString problem;
        resume_ = ResumePoint::load(command_.resumeFile, problem);
        if (!resume_) {
            printError(QStringLiteral("--resume %1: %2").arg(shown(command_.resumeFile), problem));
            return 2;
        }
    }
    if (!command_.manifestFile.isEmpty() && !manifest_.open(command_.manifestFile)) {
        printError(QStringLiteral("cannot write the manifest %1").arg(shown(command_.manifestFile)));
        return 1;
    }
    // The manifest records each file's digest, taken as the file is written.
    keepWrittenDigests(!command_.manifestFile.isEmpty());
    return std::nullopt;
}

std::optional<int> ExtractRun::chooseReader()
{
    QString problem;
    backend_ = Backend::choose(readerChoice(command_), loop_, problem);
    if (!backend_) {
        printError(QStringLiteral("--reader publisher: %1").arg(problem));
        return 2;
    }
    builtIn_ = backend_->builtIn();
    if (builtIn_) // Ctrl+C: no reader is waited for, nothing read again
        builtIn_->stopWhen([] { return interruptingSignal() != 0; });
    if (builtIn_ && !builtIn_->available()) {
        printError(QStringLiteral("the built-in reader is missing: %1").arg(shown(built_in::defaultReaderProgram())));
        return 1;
    }
    return std::nullopt;
}

void ExtractRun::setUpWriting()
{
    const FileFormat format = command_.format;
    if (builtIn_)
        builtIn_->askFor({.storedFile = format == FileFormat::Original,
                          .storedDigest = command_.unique || command_.salvage || !command_.manifestFile.isEmpty(),
                          .storedFileOnly = format == FileFormat::Original,
                          .scratchArea = command_.scratchArea || command_.listPictures});
    writer_ = std::make_unique<PictureWriter>(*options_, loop_);
    writer_->setListener(listener_);
    // Pictures are encoded and written on every core while the walk goes on.
    background_ = std::make_unique<BackgroundWriter>(QThread::idealThreadCount(), maxBackgroundBytes);
    writer_->writeInBackground(background_.get());
    walk_ = std::make_unique<DocumentWalk>(backend_->publisher(), *options_, *writer_, reporter_, loop_);
    walk_->onlyPages(command_.firstPage, command_.lastPage);
    walk_->setListener(listener_);
    if (command_.listPictures)
        writeText(stdout, pictureListHeader());
    walk_->record().beginRun();
    // Each document read ahead holds a reader and up to 128 MB of pictures
    // drawn ahead: by default no more than four at once, nor more than the
    // memory holds.
    jobs_ = command_.jobs > 0 ? command_.jobs : defaultJobs();
    onTerminal_ = ::isatty(STDERR_FILENO) && !command_.quiet;
    showProgress_ = onTerminal_ && !command_.verbose && !command_.listPictures;
}

void ExtractRun::showProgress(qsizetype index) const
{
    if (showProgress_)
        writeText(
            stderr,
            QLatin1Char('\r')
                + progressLine(index + 1, collected_.documents.size(),
                               oneLine(withBytesEscaped(QFileInfo(collected_.documents.at(index).path).fileName())),
                               terminalColumns(STDERR_FILENO))
                + QStringLiteral("\033[K"));
}

bool ExtractRun::readDocument(qsizetype index)
{
    const DocumentToRead& document = collected_.documents.at(index);
    if (command_.keepFolders) {
        options_->folder = keptFolder(command_.outputFolder, document, !command_.listPictures);
        // Named as inserted, a document's pictures keep to a folder of its own.
        if (command_.insertedNames && !options_->folder.isEmpty())
            options_->folder = keptFolder(
                options_->folder, {document.path, QFileInfo(document.path).completeBaseName()}, !command_.listPictures);
        if (options_->folder.isEmpty()) {
            const Problem p{document.path, QStringLiteral("its output folder could not be made")};
            printError(QStringLiteral("%1: %2").arg(shown(p.path), p.reason));
            summary_.failures.append(p);
            return false;
        }
    }
    // A document a stopped run finished stays as it is; its names stay its own.
    if (resume_)
        if (const auto files = resume_->finishedFiles(shown(document.path))) {
            walk_->record().beginDocument(document.path);
            for (const QString& file : *files)
                walk_->record().adopt(file);
            manifest_.addAsWritten(resume_->linesOf(shown(document.path)));
            ++summary_.alreadyDone;
            return false;
        }
    // The next documents are read ahead, each by a reader of its own,
    // while this one is written; everything is still told in order.
    if (jobs_ > 1 && builtIn_)
        builtIn_->openAhead(upcoming(collected_.documents, index, jobs_));
    reporter_.beginDocument();
    listener_.beginDocument();
    walk_->extractImagesByFile(document.path);
    DocumentResult result = reporter_.documentResult(document.path, walk_->record());
    if (command_.salvage && builtIn_ && reporter_.documentFailed()) {
        const SalvageTarget target{document.path,
                                   options_->chosenFolder ? options_->folder : QFileInfo(document.path).absolutePath(),
                                   listener_.writtenFromDocument()};
        result.recovered = salvageDocument(*builtIn_, *writer_, walk_->record(), target,
                                           [&](const QString& file, const WriteOutcome& outcome) {
                                               if (!command_.manifestFile.isEmpty())
                                                   manifest_.addSalvaged(document.path, file, outcome);
                                               if (!command_.reportFile.isEmpty())
                                                   report_.addSalvaged(document.path, file, outcome);
                                           });
    }
    const QString line = documentLine(result);
    if (!line.isEmpty()) {
        if (showProgress_)
            std::fprintf(stderr, "\r\033[K");
        printError(QStringLiteral("%1: %2").arg(shown(document.path), line));
        summary_.failures.append({document.path, line});
    }
    // Its end, after its pictures: what --resume trusts, an interrupted
    // document's (whose pictures were not all taken) never written.
    if (!command_.manifestFile.isEmpty() && !command_.listPictures && !interruptingSignal())
        manifest_.addDocumentEnd(document.path, line);
    return true;
}

void ExtractRun::walkDocuments()
{
    timer_.start();
    summary_.documents = collected_.documents.size();
    watchForInterruption();
    for (qsizetype i = 0; i < collected_.documents.size() && !interruptingSignal(); ++i, documentsRead_ = i) {
        showProgress(i);
        readDocument(i);
    }
    if (showProgress_)
        std::fprintf(stderr, "\r\033[K");
}

int ExtractRun::summarise()
{
    // Every picture of the documents read is named by now; the rest is not begun.
    const int interrupted = interruptingSignal();
    if (interrupted) {
        summary_.documents = documentsRead_;
        printError(QStringLiteral("interrupted after %1 of %2 documents; %3 pictures written")
                       .arg(documentsRead_)
                       .arg(collected_.documents.size())
                       .arg(walk_->record().filesWritten()));
    }
    summary_.seconds = double(timer_.nsecsElapsed()) / 1e9;
    if (!command_.reportFile.isEmpty() && !report_.write(command_.reportFile)) {
        printError(QStringLiteral("cannot write the report %1").arg(shown(command_.reportFile)));
        summary_.failures.append({command_.reportFile, QStringLiteral("the report could not be written")});
    }
    if (manifest_.failed()) {
        printError(QStringLiteral("the manifest %1 could not be written whole").arg(shown(command_.manifestFile)));
        summary_.failures.append({command_.manifestFile, QStringLiteral("the manifest could not be written whole")});
    }
    if (onTerminal_) // the progress line ends in one line of what the run did
        writeText(stderr,
                  closingSummary(summary_,
                                 command_.listPictures ? listener_.picturesListed() : walk_->record().filesWritten(),
                                 command_.listPictures, walk_->record().picturesInScratchArea(),
                                 command_.scratchArea || command_.listPictures)
                      + QLatin1Char('\n'));
    if (command_.json)
        printJson(summary_, walk_->record(), command_.unique);
    if (interrupted)
        return 128 + interrupted; // as a shell reports a program a signal ended
    return summary_.failures.isEmpty() ? 0 : 1;
}

} // namespace

int runExtractCommand(const CommandLine& command)
{
    if (command.help) {
        writeText(stdout, usageText());
        return 0;
    }
    if (command.version) {
        writeText(stdout, versionText());
        return 0;
    }
    ExtractRun run(command);
    if (const auto ended = run.collectDocuments())
        return *ended;
    if (const auto ended = run.prepareOutputs())
        return *ended;
    if (const auto ended = run.chooseReader())
        return *ended;
    run.setUpWriting();
    run.walkDocuments();
    return run.summarise();
}

} // namespace glintmark::cli
