#pragma once
// The colour scheme of a Publisher 2002-2010 document: the colours that
// shapes name by number (a colour reference 0x080000NN), kept in the
// Contents stream's palette chunk.

#include "contents_chunks.h"

#include <QList>
#include <optional>

namespace glintmark::format {

namespace chunk_type {
constexpr quint32 palette = 0x5C;
} // namespace chunk_type

// The scheme's colours in order, as 0xFFRRGGBB; empty when the document has none.
QList<quint32> readColourScheme(const QByteArray& contents, const QList<Chunk>& chunks);

// A drawing colour reference as 0xFFRRGGBB: a plain colour (0x00BBGGRR), or
// an entry of the scheme. Nothing for an entry the scheme does not have or a
// kind of reference this reader does not know.
std::optional<quint32> resolveColour(quint32 reference, const QList<quint32>& scheme);

} // namespace glintmark::format
