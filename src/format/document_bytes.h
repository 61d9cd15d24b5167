#pragma once
// A document's bytes as the version check opened them: the whole file and,
// for the versions kept in a compound file, that file's streams. Every
// generation's reader takes this, so the compound file is opened once.

#include "format/container/compound_file_reader.h"
#include "format/document_model.h"

#include <QByteArray>
#include <optional>

namespace glintmark::reader {

struct DocumentBytes {
    const QByteArray& file;
    const CompoundFileReader* compound = nullptr; // null for a flat (1.0) file
};

// Every generation's reader: the document as pages of shapes, or empty when
// its structures are not whole, so that the caller can take the careful path.
using GenerationReader = std::optional<DocumentModel> (*)(const DocumentBytes&);

} // namespace glintmark::reader
