/*
 * Packs pictures as drawing records, each an eight-byte header followed by its contents. A
 * picture's own record and its index entry take their codes from the same BlipKind, so the two
 * agree on the format, and both are wrapped by recordBytes(). The caller supplies the uid, and for
 * the index entry also the size and delay offset.
 */
#include "drawing_records.h"

namespace glintmark::pubwriter {

void record(Bytes& out, quint16 version, quint16 instance, quint16 type, const QByteArray& contents)
{
    // The version fills the low 4 bits and the instance the 12 above them: version 2 with instance
    // 6 gives 0x62.
    out.u16(quint16((instance << 4) | (version & 0xF))).u16(type).u32(quint32(contents.size())).raw(contents);
}

QByteArray recordBytes(quint16 version, quint16 instance, quint16 type, const QByteArray& contents)
{
    Bytes b;
    record(b, version, instance, type, contents);
    return b.data;
}

namespace {

struct BlipKind {
    quint16 recordType;
    quint16 instance;
    quint8 storeType; // the picture index's type byte
    bool metafile;
};

BlipKind blipKind(PictureFormat f)
{
    switch (f) {
    case PictureFormat::Png: return {0xF01E, 0x6E0, 6, false};
    case PictureFormat::Jpeg: return {0xF01D, 0x46A, 5, false};
    case PictureFormat::Dib: return {0xF01F, 0x7A8, 7, false};
    case PictureFormat::Tiff: return {0xF029, 0x6E4, 17, false};
    case PictureFormat::Wmf: return {0xF01B, 0x216, 3, true};
    case PictureFormat::Emf: return {0xF01A, 0x3D4, 2, true};
    }
    // Reached only by a value that no case above names, which is then written as PNG.
    return {0xF01E, 0x6E0, 6, false};
}

} // namespace

// One picture as it sits in the delay stream.
QByteArray blipRecord(const PictureDescription& picture, const QByteArray& uid)
{
    const BlipKind kind = blipKind(picture.format);
    Bytes contents;
    contents.raw(uid);
    if (kind.metafile) {
        // qCompress() puts a four-byte length before the zlib data, and mid(4) drops it.
        const QByteArray compressed = qCompress(picture.bytes, 9).mid(4); // a zlib stream
        contents.u32(quint32(picture.bytes.size()));
        contents.u32(0).u32(0).u32(quint32(picture.bytes.size() ? 1000 : 0)).u32(1000); // bounds
        contents.u32(emu(1)).u32(emu(1));                                               // size
        contents.u32(quint32(compressed.size()));
        contents.u8(0).u8(0xFE); // deflate, no filter
        contents.raw(compressed);
    } else {
        contents.u8(0xFF);
        contents.raw(picture.bytes);
    }
    return recordBytes(0, kind.instance, kind.recordType, contents.data);
}

// The picture index entry: 44 bytes, the picture itself in the delay stream.
QByteArray storeEntry(const PictureDescription& picture, const QByteArray& uid, quint32 size, quint32 delayOffset)
{
    const BlipKind kind = blipKind(picture.format);
    Bytes e;
    // With a 16-byte uid these contents take 36 bytes, and the record header brings the entry to
    // 44.
    e.u8(kind.storeType).u8(kind.storeType).raw(uid).u16(0xFF).u32(size).u32(1).u32(delayOffset);
    e.u8(0).u8(0).u8(0).u8(0);
    return recordBytes(2, kind.storeType, 0xF007, e.data);
}

} // namespace glintmark::pubwriter
