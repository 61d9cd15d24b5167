#pragma once
// Reads whole sub-streams of a compound document, bounded.

#include <QByteArray>
#include <QStringList>
#include <librevenge-stream/librevenge-stream.h>

namespace glintmark::reader {

// The named stream's bytes, or an empty array when it is missing; at most
// maxBytes are read.
QByteArray readSubStream(librevenge::RVNGInputStream& document, const char* name, qint64 maxBytes = qint64(256) << 20);
// Every sub-stream's full name ("Objects/Object 0/\x02OlePres000").
QStringList subStreamNames(librevenge::RVNGInputStream& document);

} // namespace glintmark::reader
