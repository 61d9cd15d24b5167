#include "border_art_store.h"

#include <algorithm>

namespace glintmark::format {

namespace {

constexpr quint8 anyId = 0xFF;

// The items of a container block with the given id (or any).
void items(const QByteArray& c, const Block& b, quint8 id, const std::function<void(const Block&)>& visit)
{
    forEachItem(c, b, [&](const Block& item) {
        if (item.id == id || id == anyId)
            visit(item);
    });
}

// The tiles are given as offsets, in the tiles' order: the nth distinct
// offset is the nth tile.
void placeTiles(BorderArt& art, const QList<quint32>& offsets)
{
    QList<quint32> distinct = offsets;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (size_t place = 0; place < 8; ++place) {
        // A list shorter than eight repeats its last offset. With three tiles, offsets 900, 100,
        // 500 sort to 100, 500, 900, so the places get tiles 2, 0, 1 and the other five get 1.
        const quint32 offset = offsets.at(std::min<qsizetype>(qsizetype(place), offsets.size() - 1));
        const qsizetype rank = std::lower_bound(distinct.begin(), distinct.end(), offset) - distinct.begin();
        art.tileAt[place] = quint8(std::min<qsizetype>(rank, art.tiles.size() - 1));
    }
}

std::optional<BorderArt> readEntry(const QByteArray& c, const Block& entry)
{
    BorderArt art;
    QList<quint32> offsets;
    items(c, entry, 0x0A, [&](const Block& images) {
        items(c, images, 0x00, [&](const Block& image) {
            bool taken = false;
            items(c, image, 0x01, [&](const Block& data) {
                if (!taken && data.isContainer() && art.tiles.size() < 8) {
                    // The container's data starts with its own four-byte length, which is not part
                    // of the tile.
                    art.tiles.append(c.mid(data.data + 4, data.length - 4));
                    taken = true;
                }
            });
        });
    });
    items(c, entry, 0x08, [&](const Block& places) {
        items(c, places, 0x00, [&](const Block& place) { offsets.append(place.value); });
    });
    // placeTiles uses size() - 1 of both lists, so neither may be empty.
    if (art.tiles.isEmpty() || offsets.isEmpty())
        return std::nullopt;
    placeTiles(art, offsets);
    return art;
}

} // namespace

QList<std::optional<BorderArt>> readBorderArtStore(const QByteArray& c, const Chunk& store)
{
    QList<std::optional<BorderArt>> arts;
    forEachChunkBlock(c, store, [&](const Block& list) {
        if (list.id == 0x02)
            items(c, list, anyId, [&](const Block& entry) { arts.append(readEntry(c, entry)); });
    });
    return arts;
}

} // namespace glintmark::format
