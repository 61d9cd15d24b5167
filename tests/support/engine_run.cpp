#include "engine_run.h"

#include "extract/document_walk.h"

#include <QDir>

namespace glintmark::testing {

QString readerProgram()
{
    return QStringLiteral(GLINTMARK_READER_PROGRAM);
}

QString corpusFolder()
{
    const QString folder = QStringLiteral(GLINTMARK_CORPUS);
    // The manifest decides, so a folder that exists without it also counts as absent.
    return QDir(folder).exists(QStringLiteral("MANIFEST.tsv")) ? folder : QString();
}

EngineRunResult runDocument(const QString& document, const QString& outputFolder, bool jpeg,
                            const format::ReaderLimits& limits, const QString& program)
{
    QtEventLoop loop;
    RecordingReporter reporter;
    FixedOutputOptions options;
    options.format = jpeg ? FileFormat::Jpeg : FileFormat::Bmp;
    options.folder = outputFolder;
    options.chosenFolder = true;
    built_in::BuiltInPublisher publisher(program, loop, limits);
    PictureWriter writer(options, loop);
    EngineRunResult result;
    RecordingWritingListener names;
    writer.setListener(names);
    DocumentWalk walk(publisher, options, writer, reporter, loop);
    walk.extractImagesByFile(document);
    result.written = names.writtenNames;
    result.reports = reporter.reports;
    return result;
}

} // namespace glintmark::testing
