#pragma once
// A document's bytes as the version check opened them: the whole file and,
// for the versions kept in a compound file, that file's streams and its
// Contents stream. The version check and every generation's reader take
// this, so the compound file is opened, and Contents read, once.

#include "format/container/compound_file_reader.h"
#include "format/document_model.h"

#include <QByteArray>
#include <optional>

namespace glintmark::format {

struct DocumentBytes {
    const QByteArray& file;
    const CompoundFileReader* compound = nullptr; // null for a flat (1.0) file
    QByteArray contents;                          // the Contents stream; empty when there is none
};

// The document's bytes over its opened compound file (when it is one).
DocumentBytes documentBytes(const QByteArray& file, const std::optional<CompoundFileReader>& compound);

// Every generation's reader has one signature: the document as pages of
// shapes, or empty when its structures are not whole, so that the caller can
// take the careful path.
} // namespace glintmark::format
