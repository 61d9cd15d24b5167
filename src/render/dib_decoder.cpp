#include "dib_decoder.h"

#include "format/container/byte_view.h"

namespace glintmark::render {

using namespace glintmark::format;

QImage decodeDib(const QByteArray& dib)
{
    if (dib.size() < 12)
        return {};
    const ByteView r{dib};
    const quint32 headerSize = r.u32(0);
    quint32 paletteEntries = 0;
    quint32 masks = 0;
    if (headerSize == 12) { // core header: 3-byte palette entries
        const quint16 bits = r.u16(10);
        // 8 bits give 256 * 3 = 768 bytes, so the pixels start at 14 + 12 + 768 = 794.
        paletteEntries = bits <= 8 ? (1u << bits) * 3 : 0;
    } else if (headerSize >= 40 && headerSize <= 124) {
        const quint16 bits = r.u16(14);
        const quint32 compression = r.u32(16);
        quint32 used = r.u32(32);
        // A count of 0 means a full palette: 16 entries, 64 bytes, at 4 bits.
        if (bits <= 8 && (used == 0 || used > 256))
            used = 1u << bits;
        paletteEntries = used * 4;
        // Only the 40-byte header has its colour masks after it; longer ones hold them inside.
        if (headerSize == 40 && (compression == 3 || compression == 6))
            masks = compression == 3 ? 12 : 16;
        if (bits > 8 && used > 4096)
            return {};
    } else {
        return {};
    }
    const quint32 pixelOffset = 14 + headerSize + masks + paletteEntries;
    QByteArray file;
    file.reserve(14 + dib.size());
    file.append("BM", 2);
    const quint32 fileSize = qToLittleEndian(quint32(14 + dib.size()));
    file.append(reinterpret_cast<const char*>(&fileSize), 4);
    file.append(QByteArray(4, '\0'));
    const quint32 offsetLe = qToLittleEndian(pixelOffset);
    file.append(reinterpret_cast<const char*>(&offsetLe), 4);
    file.append(dib);
    QImage image;
    // If Qt rejects the data, the image stays null.
    image.loadFromData(file, "BMP");
    return image;
}

} // namespace glintmark::render
