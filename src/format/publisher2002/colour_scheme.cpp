#include "colour_scheme.h"

#include "format/drawing/drawing_constants.h"

namespace glintmark::format {

namespace {

constexpr quint8 entryList = 0xA0;   // the block that lists the entries
constexpr quint8 entry = 0x88;       // one colour's container
constexpr quint8 emptyEntry = 0x78;  // a place kept, with no colour: black
constexpr quint8 entryColour = 0x01; // within an entry: 0x00BBGGRR

constexpr quint32 opaque(quint32 colorRef)
{
    // 0x00BBGGRR to 0xFFRRGGBB.
    return 0xFF000000u | ((colorRef & 0xFF) << 16) | (colorRef & 0xFF00) | ((colorRef >> 16) & 0xFF);
}

} // namespace

QList<quint32> readColourScheme(const QByteArray& c, const QList<Chunk>& chunks)
{
    QList<quint32> scheme;
    for (const Chunk& chunk : chunks) {
        if (chunk.type != chunk_type::palette)
            continue;
        forEachChunkBlock(c, chunk, [&](const Block& list) {
            if (list.type != entryList)
                return;
            forEachItem(c, list, [&](const Block& item) {
                quint32 colour = opaque(0);
                if (item.type == entry)
                    forEachItem(c, item, [&](const Block& field) {
                        if (field.id == entryColour && field.holdsValue())
                            colour = opaque(field.value);
                    });
                else if (item.type != emptyEntry)
                    return;
                scheme.append(colour);
            });
        });
        break; // one scheme per document
    }
    // A scheme of fewer than eight colours leaves out black, its entry 0.
    if (!scheme.isEmpty() && scheme.size() < 8)
        scheme.prepend(opaque(0));
    return scheme;
}

std::optional<quint32> resolveColour(quint32 reference, const QList<quint32>& scheme)
{
    const quint32 kind = reference & 0xFF000000u;
    if (kind == 0)
        return opaque(reference);
    if (kind == colorSchemeReference) {
        const quint32 index = reference & 0x00FFFFFFu;
        if (index < quint32(scheme.size()))
            return scheme.at(qsizetype(index));
    }
    return std::nullopt;
}

} // namespace glintmark::format
