#pragma once
// The one line glintmark-extract prints for a document that did not give
// all its pictures: after the document's path, what happened in plain words,
// "damaged" first whenever pictures are lost to damage, with how many were
// written and lost; a library's own words only after ours; the error number
// last, where scripts look for it.

#include <QString>

namespace glintmark::cli {

struct DocumentResult {
    QString reason;       // the document's first error, without its path; empty when none
    int errorNumber = 0;  // that error's number
    int written = 0;      // pictures written from the document (listed, when listing)
    bool listing = false; // a listing run: the pictures were listed, not written
    int lostToDamage = 0; // pictures whose data could not be decoded
    // Pictures that could not be written for other reasons ("2 of 18
    // pictures could not be written: the disk is full"); empty when none.
    QString otherFailures;
    int recovered = -1; // pictures --salvage recovered; -1 when it did not look
};

// "damaged: 4 of 12 pictures lost, their data is damaged (libpng: IDAT: CRC
// error); 8 written (error 481)"; empty when the document gave everything.
QString documentLine(const DocumentResult& result);

} // namespace glintmark::cli
