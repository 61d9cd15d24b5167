#pragma once
// Error reports are gathered per document: a document that fails gives one
// line, from its first report (the ones after it follow from it) and what
// became of its pictures.

#include "document_line.h"
#include "extract/run_record.h"
#include "platform/error_report.h"

#include <optional>

namespace glintmark::cli {

class DocumentReporter final : public ErrorReporter {
public:
    void report(const ErrorReport& report) override;
    void beginDocument() { first_.reset(); }
    // Whether the document itself failed (not only pictures that could not be written).
    bool documentFailed() const { return first_.has_value(); }
    // What the document's one line tells. The line starts with the
    // document's path, so the reason does not say it again.
    DocumentResult documentResult(const QString& document, const RunRecord& record) const;

private:
    std::optional<RunError> first_;
};

} // namespace glintmark::cli
