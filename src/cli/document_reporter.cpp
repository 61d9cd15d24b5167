/*
 * Keeps a document's first error and, after its walk, joins it with the run record's counts into
 * the result that documentLine words. beginDocument must come before each walk, or an earlier
 * document's error would stay.
 */
#include "document_reporter.h"

namespace glintmark::cli {

namespace {

// For a.pub, "a.pub" is damaged: x becomes is damaged: x, so that plainReason can match how the
// text starts.
QString withoutPath(QString reason, const QString& document)
{
    const QString quoted = QLatin1Char('"') + document + QLatin1Char('"');
    if (const QString in = QStringLiteral("In ") + quoted + QStringLiteral(": "); reason.startsWith(in))
        reason.remove(0, in.size());
    else if (reason.startsWith(quoted + QLatin1Char(' ')))
        reason.remove(0, quoted.size() + 1);
    return reason.replace(quoted, QStringLiteral("the document"));
}

} // namespace

void DocumentReporter::report(const ErrorReport& report)
{
    if (!first_)
        first_ = report.error;
}

DocumentResult DocumentReporter::documentResult(const QString& document, const RunRecord& record) const
{
    DocumentResult result;
    if (first_) {
        result.reason = withoutPath(first_->description, document);
        result.errorNumber = first_->number;
    }
    result.written = record.documentWritten() + record.documentListed();
    result.listing = record.documentListed() > 0;
    result.lostToDamage = record.documentLostToDamage();
    result.otherFailures = record.documentFailures(true);
    // recovered is still -1 here; readDocument sets it when it runs a salvage.
    return result;
}

} // namespace glintmark::cli
