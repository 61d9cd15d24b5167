#pragma once
// The border art store of a Publisher 2002-2010 document: a list of entries,
// each with its tiles (metafiles) and, for each of the eight places around a
// frame, which tile goes there.

#include "contents_chunks.h"
#include "format/border_art.h"

#include <QList>
#include <optional>

namespace glintmark::format {

// Every entry, by position; an entry that cannot be read is empty.
QList<std::optional<BorderArt>> readBorderArtStore(const QByteArray& contents, const Chunk& store);

} // namespace glintmark::format
