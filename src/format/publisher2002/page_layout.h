#pragma once
// Which shapes a Publisher 2002-2019 document shows on which page: its
// pages in order (master pages and the document's own pages left out), each
// page's background, the shapes its master shows, its own shapes, and the
// shapes left in the scratch area, off every page.

#include "contents_chunks.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSizeF>
#include <optional>

namespace glintmark::format {

// Which shapes show on which page: a page's background first, then what its
// master page shows, then its own shapes.
struct PageLayout {
    qsizetype pageCount = 0;
    QSizeF pageInches; // every page's size; empty when the document does not say
    QHash<quint32, QList<qsizetype>> pagesOfShape;
    QSet<quint32> fromMaster;    // a shape a page shows from its master
    QSet<quint32> asBackground;  // a page's background: given only when it shows a picture
    QSet<quint32> inScratchArea; // shapes left off every page
};

// Nothing when the document's page structures cannot be read.
std::optional<PageLayout> readPageLayout(const QByteArray& contents, const QList<Chunk>& chunks);

} // namespace glintmark::format
