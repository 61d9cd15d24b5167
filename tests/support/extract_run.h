#pragma once
// Runs the glintmark-extract built beside the tests, with the reader built
// beside it, and keeps what it said.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

namespace glintmark::testing {

struct ExtractOutcome {
    int exitCode = -1; // -1 when it did not end by itself
    QByteArray out, err;
};

// The test's own environment with this build's reader as GLINTMARK_READER,
// and "NAME=value" entries over it.
QProcessEnvironment extractEnvironment(const QStringList& entries = {});

// environment: "NAME=value" entries over the test's own (GLINTMARK_READER among them).
ExtractOutcome runExtract(const QStringList& arguments, const QByteArray& input = {},
                          const QStringList& environment = {});

} // namespace glintmark::testing
