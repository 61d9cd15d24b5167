#pragma once
// One self-contained HTML page that shows every picture a run wrote as a
// thumbnail, grouped by document and page, with its file name, size and
// kind: for looking over a batch at a glance. Written at the end of the run,
// whole or not at all.

#include "extract/document_walk.h"

#include <QList>
#include <QString>

namespace glintmark::cli {

class PictureReport {
public:
    void add(const PicturePlacement& placement);
    void addSalvaged(const QString& document, const QString& file, const WriteOutcome& outcome);
    // False when the page could not be written.
    bool write(const QString& path) const;

private:
    struct Entry {
        QString document;
        int page = 0; // 0: salvaged, no page
        QString file;
        QString kind;
        QSize pixels;
        QString repeatOf; // the file it repeats, when it was not written again
    };
    QList<Entry> entries_;
};

} // namespace glintmark::cli
