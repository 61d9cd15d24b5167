#pragma once
// --resume MANIFEST: where a stopped run ended, read from its own manifest.
// Documents are told in the manifest in the order the run read them, each
// whole before the next begins, and each ends in a line that says how it
// ended. A document is finished when it ended whole and every picture it
// placed has its file on disk with the digest recorded; the run skips those
// and reads the rest again, a failed one told again as it failed. (A
// manifest that tells no ends, from an earlier version, has only its last
// document read again.) The manifest is written anew as the run
// goes, a finished document's lines as they were: at every moment it is
// what one run would have written so far.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace glintmark::cli {

class ResumePoint {
public:
    // Reads the manifest, leaving out the last document's lines. A missing
    // manifest is a run not yet begun. Nothing, with the reason, when it
    // cannot be read or is not a manifest.
    static std::optional<ResumePoint> load(const QString& manifest, QString& problem);

    // The files a finished document wrote (for their names to stay its
    // own), or nothing when the document is to be read again.
    std::optional<QStringList> finishedFiles(const QString& shownDocument) const;
    // A finished document's lines, as the manifest held them.
    QList<QByteArray> linesOf(const QString& shownDocument) const;

    // Documents the manifest tells of, the last one's taken back.
    qsizetype documentsTold() const { return lines_.size(); }

private:
    struct Line {
        QJsonObject fields;
        QByteArray text;
    };
    QHash<QString, QList<Line>> lines_; // document as the manifest names it -> its lines
    QHash<QString, QString> ends_;      // document -> how it ended ("whole", "failed"), where told
    bool endsTold_ = false;             // the manifest tells documents' ends (as this version writes it)
};

} // namespace glintmark::cli
