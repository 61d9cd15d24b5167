#include "document_chunks.h"

#include "contents_bytes.h"

namespace glintmark::pubwriter {

QByteArray borderArtChunk(const QList<QByteArray>& tiles)
{
    return chunkOf([&](Bytes& b) {
        containerBlock(b, 0x02, block::container, [&](Bytes& list) {
            for (const QByteArray& tile : tiles)
                containerBlock(list, 0x00, block::container, [&](Bytes& entry) {
                    containerBlock(entry, 0x0A, block::container, [&](Bytes& images) {
                        containerBlock(images, 0x00, block::container, [&](Bytes& image) {
                            containerBlock(image, 0x01, block::container, [&](Bytes& data) { data.raw(tile); });
                            image.u32(0); // four bytes after the tile, as libmspub expects
                        });
                    });
                    containerBlock(entry, 0x08, block::container, [&](Bytes& places) {
                        for (int place = 0; place < 8; ++place)
                            integerBlock(places, 0x00, 0);
                    });
                });
        });
    });
}

QByteArray paletteChunk(const QList<quint32>& colours)
{
    return chunkOf([&](Bytes& b) {
        containerBlock(b, 0x01, 0xA0, [&](Bytes& list) {
            for (quint32 colour : colours)
                containerBlock(list, 0x00, block::container, [&](Bytes& entry) { integerBlock(entry, 0x01, colour); });
        });
    });
}

} // namespace glintmark::pubwriter
