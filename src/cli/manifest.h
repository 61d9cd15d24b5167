#pragma once
// The run's manifest: one JSON line per picture placement, written as the
// run goes (each line whole and flushed), so that a run cut short leaves a
// valid beginning. Manifests of several runs join by concatenation.

#include "extract/document_walk.h"

#include <QString>
#include <cstdio>

namespace glintmark::cli {

// SHA-256 of a file's bytes, in hex; empty when it cannot be read. What a
// manifest line records of the file written, and what --resume checks.

class Manifest {
public:
    ~Manifest();
    // "-" is standard output; false when the file cannot be made.
    bool open(const QString& path);
    // Lines of an earlier run's manifest, as they were (--resume).
    void addAsWritten(const QList<QByteArray>& lines);
    void add(const PicturePlacement& placement);
    // A picture recovered from a damaged document (no page, no frame).
    void addSalvaged(const QString& document, const QString& file, const WriteOutcome& outcome);
    // After a document's pictures: how it ended, "whole" or "failed" with
    // the line that told why, so that --resume skips only what ended whole.
    void addDocumentEnd(const QString& document, const QString& failure);
    bool failed() const { return failed_; }

private:
    void writeLine(const QByteArray& line);
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    bool failed_ = false;
    long wholeLinesEnd_ = 0; // where the last whole line ends in a file of our own
};

} // namespace glintmark::cli
