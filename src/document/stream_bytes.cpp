/*
 * Copies a compound document's sub-streams and their names into Qt types, stopping quietly at a
 * fixed bound.
 */
#include "stream_bytes.h"

#include <algorithm>
#include <memory>

namespace glintmark::reader {

QByteArray readSubStream(librevenge::RVNGInputStream& document, const char* name, qint64 maxBytes)
{
    const std::unique_ptr<librevenge::RVNGInputStream> stream(document.getSubStreamByName(name));
    if (!stream)
        return {};
    QByteArray out;
    while (!stream->isEnd() && out.size() < maxBytes) {
        unsigned long got = 0;
        // The last chunk shrinks to what maxBytes still allows: with 70000, reads ask for 65536,
        // then 4464.
        const unsigned long want = (unsigned long)std::min<qint64>(1 << 16, maxBytes - out.size());
        const unsigned char* chunk = stream->read(want, got);
        // Without this, a stream that gives nothing yet never reports its end would loop forever.
        if (!chunk || got == 0)
            break;
        out.append(reinterpret_cast<const char*>(chunk), qsizetype(got));
    }
    return out;
}

QStringList subStreamNames(librevenge::RVNGInputStream& document)
{
    QStringList names;
    if (!document.isStructured())
        return names;
    const unsigned count = document.subStreamCount();
    // Bounds the loop whatever count the document yields; null names are skipped.
    for (unsigned i = 0; i < count && i < 100000; ++i)
        if (const char* name = document.subStreamName(i))
            names.append(QString::fromLatin1(name));
    return names;
}

} // namespace glintmark::reader
