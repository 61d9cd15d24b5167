#pragma once
// Runs real documents through the document walk and the built-in reader,
// as the window and the command line do, and records what came out.

#include "backends/built_in/built_in_publisher.h"
#include "fakes.h"

#include <QStringList>

namespace glintmark::testing {

struct EngineRunResult {
    QStringList written;
    QList<ErrorReport> reports;
};

// The reader program built beside the tests.
QString readerProgram();

EngineRunResult runDocument(const QString& document, const QString& outputFolder, bool jpeg = true,
                            const format::ReaderLimits& limits = {}, const QString& program = readerProgram());

// The shared Publisher corpus, or an empty text when it is not here.
QString corpusFolder();

} // namespace glintmark::testing
