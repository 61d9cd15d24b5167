#pragma once
// --salvage: after a document could not be read, the pictures whose bytes
// lie whole in it are written as they are stored, named
// "document-salvaged-N.ext" (N counting what was recovered), PNG for what
// must be drawn. A picture the walk already wrote from the document is not
// written again.

#include "backends/built_in/built_in_publisher.h"
#include "extract/run_record.h"
#include "picture_files/picture_writer.h"

#include <QSet>
#include <functional>

namespace glintmark::cli {

struct SalvageTarget {
    QString document;
    QString folder;                  // where its pictures go
    QSet<QByteArray> alreadyWritten; // stored digests of the pictures read from it normally
};

// Writes what can be recovered; returns how many pictures were written.
// `each` is told of every picture tried, written or not.
int salvageDocument(built_in::BuiltInPublisher& publisher, PictureWriter& writer, RunRecord& record,
                    const SalvageTarget& target,
                    const std::function<void(const QString& file, const WriteOutcome&)>& each);

} // namespace glintmark::cli
