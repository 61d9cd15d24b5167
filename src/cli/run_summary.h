#pragma once
// What a run of glintmark-extract did, told at its end: one closing line on a
// terminal, or the whole summary as JSON with --json.

#include "document_collection.h"
#include "extract/run_record.h"

#include <QList>
#include <QString>

namespace glintmark::cli {

struct RunSummary {
    qsizetype documents = 0;
    qsizetype alreadyDone = 0; // with --resume: finished by the stopped run
    QList<Problem> failures;
    double seconds = 0;
};

// The summary as JSON on the standard output; pictures_repeated only with --unique.
void printJson(const RunSummary& summary, const RunRecord& record, bool unique);

// "59 documents read, 210 pictures written, 2 documents failed (1.8 s)";
// with --list-pictures, "210 pictures listed".
// scratchPictures: how many the documents leave in their scratch area,
// among the pictures when they were included.
QString closingSummary(const RunSummary& summary, int pictures, bool listed, int scratchPictures = 0,
                       bool scratchIncluded = false);

} // namespace glintmark::cli
