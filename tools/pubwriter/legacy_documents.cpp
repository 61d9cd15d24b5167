/*
 * Builds older Publisher files in memory as little-endian bytes. Publisher98Document collects
 * finished chunks through list() and frame(), and file() then lays them out behind a fixed header,
 * adds the trailer that locates them and wraps the result in a compound file. The Publisher 1.0
 * writer makes a flat file in one pass, with tables in front that point at shape and picture data
 * behind them. In both, offsets are taken from the buffer's size while it grows, so the order of
 * the appends matters.
 */
#include "legacy_documents.h"

#include "compound_file.h"

#include <QtEndian>

#include <cmath>

namespace glintmark::pubwriter {

namespace {

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

constexpr quint8 documentRecordSize98 = 0xd2;
constexpr quint8 documentRecordSize2000 = 0xde;
constexpr quint8 documentRecordSizeLater2000 = 0xf6;
constexpr quint16 documentChunk = 0x15;

} // namespace

void Publisher98Document::list(quint16 id, quint16 parent, quint16 type, const QList<quint16>& ids)
{
    // A ten-byte list header: the count twice, the item size of 2, then two zeros. The ids follow
    // at two bytes each.
    QByteArray data = le16(quint16(ids.size())) + le16(quint16(ids.size())) + le16(2) + le16(0) + le16(0);
    for (quint16 item : ids)
        data += le16(item);
    chunk(id, parent, type, 0x28, data);
}

void Publisher98Document::frame(quint16 id, quint16 parent, QSizeF inches, const QByteArray& picture)
{
    // The page's centre becomes the frame's top left corner, so left and top are written as 0, and
    // right and bottom as the width and height.
    frame(id, parent, QRectF(QPointF(page_.width() / 2, page_.height() / 2), inches), picture);
}

void Publisher98Document::frame(quint16 id, quint16 parent, QRectF onPage, const QByteArray& picture,
                                const QString& insertedName)
{
    QByteArray header = le16(0); // rotation
    // Edges are stored relative to the page's centre. On the 8.5 inch wide page a left edge at 1
    // inch becomes -3.25 inches, written as -2971800.
    const QRectF fromCentre = onPage.translated(-page_.width() / 2, -page_.height() / 2);
    for (double inches : {fromCentre.left(), fromCentre.top(), fromCentre.right(), fromCentre.bottom()})
        header += le32(quint32(qint32(std::lround(inches * 914400))));
    chunk(id, parent, 0x02, 0x5e, {}, header);
    // The picture chunk's id is the frame's plus 1000 and the name chunk's is the frame's plus
    // 2000, both with the frame as parent. Frame 5 thus also uses 1005 and 2005, which other
    // chunks must avoid.
    if (!picture.isEmpty()) // a frame that only links to its file holds none of its bytes
        chunk(quint16(id + 1000), id, 0x21, 0, le32(quint32(picture.size())) + picture, {}, true);
    if (!insertedName.isEmpty()) { // its length in bytes twice, then the name in UTF-16 with a NUL
        QByteArray name;
        // The NUL counts towards the length: "a.png" makes six UTF-16 units, so 12 is written
        // twice.
        for (const QChar c : insertedName + QChar(0))
            name += le16(c.unicode());
        chunk(quint16(id + 2000), id, 0x54, 0x08, le32(quint32(name.size())) + le32(quint32(name.size())) + name);
    }
}

void Publisher98Document::damageList(quint16 id)
{
    for (Entry& e : chunks_)
        if (e.id == id)
            qToLittleEndian<quint16>(4, e.bytes.data() + 0x28 + 4);
}

QByteArray Publisher98Document::file() const
{
    // The header is 0x40 bytes long, so the first chunk starts at 0x40.
    QByteArray contents = QByteArray("\xE8\xAC\x22\x00", 4) + QByteArray(0x3C, '\0');
    if (version_ == Version::Publisher2000ByLaterPublisher)
        contents.replace(4, 4, QByteArray("\x2C\x01\x0A\x00", 4));
    // The trailer is a count, then ten bytes per chunk in the order they were added. Each offset
    // is read before its chunk is appended, so it marks the chunk's first byte.
    QByteArray trailer = le16(quint16(chunks_.size()));
    for (const auto& [id, parent, bytes] : chunks_) {
        trailer += le16(0) + le16(id) + le16(parent) + le32(quint32(contents.size()));
        contents += bytes;
    }
    // This must run before the trailer is appended, while the size of contents is still the
    // trailer's own offset.
    qToLittleEndian<quint32>(quint32(contents.size()), contents.data() + 0x16);
    contents += trailer;
    CompoundFile file;
    file.addStream(QStringLiteral("Contents"), contents);
    if (version_ != Version::Publisher98)
        file.addStream(QStringLiteral("Quill/QuillSub/CONTENTS"), QByteArray(0x200, '\0'));
    return file.serialize();
}

// type, the record's size (the document record's tells the version), the header, then the data.
void Publisher98Document::chunk(quint16 id, quint16 parent, quint16 type, quint8 headerSize, const QByteArray& data,
                                const QByteArray& header, bool raw)
{
    QByteArray bytes;
    if (raw) {
        // Raw chunks have no size bytes or padding; the data starts right after four bytes.
        bytes = le16(type) + le16(0) + data;
    } else {
        const quint8 documentSize = version_ == Version::Publisher98 ? documentRecordSize98
            : version_ == Version::Publisher2000                     ? documentRecordSize2000
                                                                     : documentRecordSizeLater2000;
        // The document record's size depends on the version, whatever headerSize the caller
        // passed.
        const quint8 size = type == documentChunk ? documentSize : headerSize;
        QByteArray head = header;
        if (type == documentChunk) // the page's size, at 0x14 of the record
            head = QByteArray(0x10, '\0') + le32(quint32(std::lround(page_.width() * 914400)))
                + le32(quint32(std::lround(page_.height() * 914400)));
        // The size counts these four leading bytes, and zeros fill the rest up to it. The head
        // must therefore fit: a frame uses 4 + 18 = 22 of its 0x5e bytes.
        bytes = le16(type) + QByteArray(1, char(size)) + QByteArray(1, char(size)) + head;
        bytes += QByteArray(size - bytes.size(), '\0') + data;
    }
    chunks_.append({id, parent, bytes});
}

namespace {

// Publisher 1.0's block flags (the high byte): main blocks (pages, picture
// data) and the shapes placed inside a page's block.
constexpr quint16 mainBlock = 0x8100;
constexpr quint16 shapeBlock = 0x8500;
constexpr int shapeRecordSize = 32;
constexpr double twipsPerInch = 1440.0;

struct Block {
    quint16 id;
    qint16 parent;
    quint16 offset; // a shape's: from its page's block
    // The id of the shape's picture block, or -1 for none.
    qint16 data;
    quint16 flags;
};

QByteArray zone(const QList<quint16>& items)
{
    // Ids 2 and 3 give 2, 2, 4, 0, 10, then 2 and 3. An empty list gives only these ten bytes,
    // with zero counts.
    QByteArray z = le16(quint16(items.size())) + le16(quint16(items.size())) + le16(quint16(2 * items.size())) + le16(0)
        + le16(10);
    for (quint16 item : items)
        z += le16(item);
    return z;
}

QByteArray shapeRecord(const Publisher1Shape& shape)
{
    // Fractions of a twip are cut off, not rounded. The value must fit 16 unsigned bits, so edges
    // must lie between 0 and about 45.5 inches from the page's top left corner.
    auto twips = [](double inches) { return le16(quint16(inches * twipsPerInch)); };
    const QRectF& r = shape.inches;
    QByteArray record = le16(shape.pictureBlock.isEmpty() ? 0 : 2) + le16(0) + twips(r.left()) + twips(r.top())
        + twips(r.right()) + twips(r.bottom());
    // The fields take 12 bytes and zeros fill the other 20. Blocks find shapes by multiples of
    // this fixed size.
    return record + QByteArray(shapeRecordSize - record.size(), '\0');
}

} // namespace

QByteArray writePublisher1Document(const QList<QList<Publisher1Shape>>& pages, const QList<Publisher1Shape>& background)
{
    // The id ranges must not meet: pages have 2 to 99, pictures 100 to 999, and shapes start at
    // 1000.
    constexpr quint16 backgroundId = 1, firstPageId = 2, firstPictureId = 100, firstShapeId = 1000;
    QByteArray file = QByteArray("\xE7\xAC\x9C\x00", 4) + QByteArray(0x100 - 4, '\0');
    // Slot 1 lies at 0x10 and slot 5 at 0x20. file.data() is fetched on every call because
    // appending may move the buffer.
    auto setOffset
        = [&](int index, qsizetype at) { qToLittleEndian<quint32>(quint32(at), file.data() + 0xC + 4 * index); };

    setOffset(1, file.size()); // the document record: the background page's id at 4
    file += le16(0) + le16(0) + le16(backgroundId) + QByteArray(10, '\0');
    QList<quint16> pageIds;
    for (int i = 0; i < pages.size(); ++i)
        pageIds.append(quint16(firstPageId + i));
    setOffset(3, file.size());
    file += zone(pageIds);
    setOffset(5, file.size()); // fonts: none
    file += zone({});

    // The blocks' data: each page's shapes, then each picture with its length before it.
    QList<Block> blocks;
    QByteArray data;
    // The header and tables must end by here. With one page they take 298 bytes before the blocks,
    // which leaves room for 175 blocks of ten bytes.
    const qsizetype dataStart = 0x800;
    quint16 pictureId = firstPictureId, shapeId = firstShapeId;
    // The background goes first and gets id 1. It is not in the page list; only the document
    // record names it.
    QList<QList<Publisher1Shape>> all{background};
    all += pages;
    QList<std::pair<quint16, QByteArray>> pictures;
    for (int p = 0; p < all.size(); ++p) {
        const quint16 pageId = p == 0 ? backgroundId : quint16(firstPageId + p - 1);
        const qsizetype pageAt = dataStart + data.size();
        blocks.append({pageId, -1, quint16(pageAt), -1, mainBlock});
        for (int s = 0; s < all.at(p).size(); ++s) {
            const Publisher1Shape& shape = all.at(p).at(s);
            const qint16 picture = shape.pictureBlock.isEmpty() ? -1 : qint16(pictureId++);
            if (picture >= 0)
                pictures.append({quint16(picture), shape.pictureBlock});
            // The offset counts from the page's block: the third shape is at 64.
            blocks.append({shapeId++, qint16(pageId), quint16(s * shapeRecordSize), picture, shapeBlock});
            data += shapeRecord(shape);
        }
    }
    // Pictures wait until all shapes are written, so that a page's shape records stay contiguous.
    for (const auto& [id, bytes] : pictures) {
        data += le32(quint32(bytes.size()));
        // The length is already appended, so the offset points past it at the picture's first
        // byte. Offsets have 16 bits, so blocks must start below 0x10000.
        blocks.append({id, -1, quint16(dataStart + data.size()), -1, mainBlock});
        data += bytes;
    }
    setOffset(4, file.size());
    file += le16(quint16(blocks.size())) + le16(0);
    for (const Block& b : blocks)
        file += le16(b.id) + le16(quint16(b.parent)) + le16(b.offset) + le16(quint16(b.data)) + le16(b.flags);
    // Pads up to dataStart, the position the block offsets were worked out from.
    file += QByteArray(dataStart - file.size(), '\0');
    return file + data;
}

QByteArray windows3Object(const QByteArray& className, const QByteArray& nativeData, const QByteArray& metafile)
{
    // The length includes the NUL, so an empty string is written as length 1 and one zero byte.
    auto text = [](const QByteArray& s) { return le32(quint32(s.size() + 1)) + s + QByteArray(1, '\0'); };
    QByteArray object
        = le32(0x501) + le32(2) + text(className) + text({}) + text({}) + le32(quint32(nativeData.size())) + nativeData;
    // The presentation: a mapping mode, a size and a handle, then the metafile.
    const QByteArray header = le16(8) + le16(1000) + le16(1000) + le16(0);
    // The last length covers the eight-byte header as well as the metafile.
    object += le32(0x501) + le32(5) + text("METAFILEPICT") + le32(1000) + le32(quint32(-1000))
        + le32(quint32(header.size() + metafile.size())) + header + metafile;
    return object;
}

} // namespace glintmark::pubwriter
