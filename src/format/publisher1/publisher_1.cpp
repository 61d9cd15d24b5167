#include "publisher_1.h"

#include "format/border_art.h"
#include "format/container/byte_view.h"
#include "format/units.h"

#include <QHash>
#include <algorithm>
#include <array>

namespace glintmark::format {

namespace {

struct Block {
    quint16 id = 0;
    qint16 parent = -1;
    qsizetype offset = 0;
    qint16 data = -1; // a shape's picture: the main block that holds it
    quint16 flags = 0;
    QList<qsizetype> children; // for a main block: its shapes, by position in the list
};

// A list zone: a count, room, the last position, a type and the header's
// size, then the items.
struct Zone {
    qsizetype items = 0;
    quint16 count = 0;
    quint16 last = 0;
};

class Publisher1Structures : ByteView {
public:
    explicit Publisher1Structures(const QByteArray& file) : ByteView{file} { }

    std::optional<DocumentModel> read()
    {
        if (all.size() < 0x2C || quint8(all.at(0)) != 0xE7 || quint8(all.at(1)) != 0xAC)
            return std::nullopt;
        // Text, document, (unknown), pages, blocks, fonts, border art, (unknown).
        std::array<qsizetype, 8> offsets{};
        for (size_t i = 0; i < offsets.size(); ++i)
            offsets[i] = u32(0xC + 4 * qsizetype(i));
        if (!offsets[1] || !offsets[3] || !offsets[4] || !offsets[5] || !fits(offsets[1], 6))
            return std::nullopt;
        const quint16 background = u16(offsets[1] + 4);

        const auto pages = zone(offsets[3]);
        if (!pages || !readBlocks(offsets[4]))
            return std::nullopt;
        if (offsets[6])
            readBorderArt(offsets[6]);

        DocumentModel model;
        qsizetype shapes = 0;
        for (quint16 i = 0; i < pages->count; ++i) {
            const quint16 page = u16(pages->items + 2 * i);
            PageModel pageModel;
            if (page != background)
                addShapesOf(background, pageModel);
            addShapesOf(page, pageModel);
            shapes += pageModel.shapes.size();
            if (shapes > maxShapesPerDocument)
                return std::nullopt;
            model.pages.append(pageModel);
        }
        if (cut_)
            model.damage
                = QStringLiteral("some of its shapes and pictures lie past the end of the file (it is cut short)");
        return model;
    }

private:
    std::optional<Zone> zone(qsizetype at) const
    {
        if (!fits(at, 10))
            return std::nullopt;
        Zone z;
        z.count = u16(at);
        z.last = u16(at + 4);
        const quint16 headerSize = u16(at + 8);
        z.items = at + headerSize;
        if (headerSize < 10 || !fits(z.items, 2 * qsizetype(z.count)))
            return std::nullopt;
        return z;
    }

    static bool isMain(quint16 flags) { return ((flags >> 8) & 0x8f) == 0x81; }

    // The block list: main blocks, then every other block placed inside its
    // main block (its offset counts from there).
    bool readBlocks(qsizetype at)
    {
        if (!fits(at, 4))
            return false;
        const quint16 count = u16(at);
        if (!fits(at + 4, 10 * qsizetype(count)))
            return false;
        QList<Block> others;
        for (quint16 i = 0; i < count; ++i) {
            const qsizetype entry = at + 4 + 10 * qsizetype(i);
            Block b;
            b.id = u16(entry);
            b.parent = s16(entry + 2);
            b.offset = u16(entry + 4);
            b.data = s16(entry + 6);
            b.flags = u16(entry + 8);
            if (!isMain(b.flags))
                others.append(b);
            else if (!main_.contains(b.id))
                main_.insert(b.id, b);
        }
        for (Block b : others) {
            const auto parent = main_.find(quint16(b.parent));
            if (b.parent < 0 || parent == main_.end())
                continue;
            b.offset += parent->offset;
            parent->children.append(shapes_.size());
            shapes_.append(b);
        }
        return true;
    }

    void readBorderArt(qsizetype at)
    {
        const auto z = zone(at);
        if (!z || z->count == 0)
            return;
        const qsizetype last = z->items + z->last;
        QList<qsizetype> starts;
        for (quint16 i = 0; i + 1 < z->count; ++i)
            starts.append(z->items + u16(z->items + 2 * i));
        QList<qsizetype> bounds = starts;
        bounds.append(last);
        std::sort(bounds.begin(), bounds.end());
        for (qsizetype begin : starts) {
            const auto next = std::upper_bound(bounds.begin(), bounds.end(), begin);
            if (begin > last || next == bounds.end() || *next < begin + 70) { // 0xffff: no border art here
                arts_.append(std::nullopt);
                continue;
            }
            arts_.append(readBorderArtRecord(all, begin, *next, 50));
        }
    }

    void addShapesOf(quint16 page, PageModel& into) const
    {
        const auto block = main_.constFind(page);
        if (block == main_.constEnd())
            return;
        for (qsizetype i : block->children)
            if (((shapes_.at(i).flags >> 8) & 0x85) == 0x85)
                into.shapes.append(shapeModel(shapes_.at(i)));
    }

    ShapeModel shapeModel(const Block& block) const
    {
        ShapeModel shape;
        const qsizetype at = block.offset;
        if (!fits(at, 32)) {
            cut_ = true;
            return shape;
        }
        const quint16 type = u16(at);
        const QRectF onPage = QRectF(QPointF(u16(at + 4) / twipsPerInch, u16(at + 6) / twipsPerInch),
                                     QPointF(u16(at + 8) / twipsPerInch, u16(at + 10) / twipsPerInch))
                                  .normalized();
        const QSizeF frame = onPage.size();
        shape.hasTextFrame = type == 0;
        if ((type == 2 || type == 3) && block.data >= 0)
            shape.picture = pictureOf(quint16(block.data));
        if (shape.picture) {
            shape.picture->frameInches = frame;
            shape.picture->pageInches = onPage;
            return shape;
        }
        const quint8 width = u8(at + 24);
        const qint16 art = s16(at + 25);
        const quint16 flags = u16(at + 30);
        if (width > 0 && art >= 0 && (flags & 4) && art < arts_.size() && arts_.at(art)) {
            BorderArt border = *arts_.at(art);
            border.tileInches = lineWidthInches(width);
            if (border.tileInches > 0) {
                shape.picture = PictureData(PictureKind::BorderArt, border.encode(), frame);
                shape.picture->pageInches = onPage;
                shape.picture->role = PictureRole::Border;
            }
        }
        return shape;
    }

    // A picture block: its length just before it, then a metafile, an
    // embedded picture, or picture data as it is.
    std::optional<PictureData> pictureOf(quint16 id) const
    {
        const auto block = main_.constFind(id);
        if (block == main_.constEnd() || ((block->flags >> 8) & 0x81) != 0x81)
            return std::nullopt;
        const qsizetype at = block->offset;
        const qsizetype length = u32(at - 4);
        if (!fits(at - 4, 4) || (length >= 10 && !fits(at, length))) {
            cut_ = true; // a picture that reaches past the end of the file
            return std::nullopt;
        }
        if (length < 10)
            return std::nullopt;
        if (u16(at) == 0x501 && u16(at + 2) == 0)
            if (auto embedded = embeddedPicture(at, at + length))
                return embedded;
        if (auto presented = taggedMetafile(at, at + length))
            return presented;
        const QByteArray bytes = all.mid(at, length);
        return PictureData(sniffPictureKind(bytes), bytes);
    }

    // An embedded object as Windows 3 kept them: a version, "embedded", the
    // class, topic and item names, the object's own data, then how it is
    // shown (a version, "presentation", the clipboard format's name, width,
    // height, size, data). An object whose own data is a picture gives that
    // picture; any other gives what it shows.
    std::optional<PictureData> embeddedPicture(qsizetype at, qsizetype end) const
    {
        qsizetype p = at;
        auto word = [&](quint32& value) {
            if (p + 4 > end)
                return false;
            value = u32(p);
            p += 4;
            return true;
        };
        auto text = [&](QByteArray& value) {
            quint32 size = 0;
            if (!word(size) || size > quint32(end - p))
                return false;
            value = all.mid(p, size);
            while (value.endsWith('\0'))
                value.chop(1);
            p += size;
            return true;
        };
        quint32 version = 0, format = 0, size = 0;
        QByteArray name;
        if (!word(version) || !word(format) || format != 2)
            return std::nullopt;
        for (int i = 0; i < 3; ++i)
            if (!text(name))
                return std::nullopt;
        if (!word(size) || size > quint32(end - p))
            return std::nullopt;
        const QByteArray native = all.mid(p, size);
        p += size;
        switch (sniffPictureKind(native)) {
        case PictureKind::Bmp:
        case PictureKind::Png:
        case PictureKind::Jpeg:
        case PictureKind::Gif:
        case PictureKind::Tiff: return PictureData(sniffPictureKind(native), native);
        default: break;
        }
        quint32 width = 0, height = 0;
        if (!word(version) || !word(format) || format != 5 || !text(name) || !word(width) || !word(height)
            || !word(size) || size < 18 || size > quint32(end - p))
            return std::nullopt;
        if (name == "METAFILEPICT") { // a mapping mode, a size and a handle, then the metafile
            const QByteArray metafile = all.mid(p + 8, size - 8);
            if (sniffPictureKind(metafile) == PictureKind::Wmf)
                return PictureData(PictureKind::Wmf, metafile);
        } else if (name == "DIB") {
            const QByteArray dib = all.mid(p, size);
            if (sniffPictureKind(dib) == PictureKind::Dib)
                return PictureData(PictureKind::Dib, dib);
        }
        return std::nullopt;
    }

    // An embedded object whose presentation follows the tag "METAFILEPICT"
    // wherever it sits in the block: the tag, a width and a height, a length,
    // the 8-byte Windows 3 METAFILEPICT header, then the metafile (often at an
    // odd offset).
    std::optional<PictureData> taggedMetafile(qsizetype at, qsizetype end) const
    {
        static const QByteArray tag("METAFILEPICT\0", 13);
        const qsizetype found = all.indexOf(tag, at);
        if (found < 0 || found + tag.size() + 12 + 8 + 18 > end)
            return std::nullopt;
        const qsizetype p = found + tag.size();
        const qsizetype length = u32(p + 8);
        if (length < 8 + 18 || !fits(p + 12, length, end))
            return std::nullopt;
        const QByteArray metafile = all.mid(p + 12 + 8, length - 8);
        if (sniffPictureKind(metafile) != PictureKind::Wmf)
            return std::nullopt;
        return PictureData(PictureKind::Wmf, metafile);
    }

    QHash<quint16, Block> main_;
    QList<Block> shapes_;
    QList<std::optional<BorderArt>> arts_;
    mutable bool cut_ = false; // a reference past the end of the file
};

} // namespace

std::optional<DocumentModel> readPublisher1(const DocumentBytes& document)
{
    return Publisher1Structures(document.file).read();
}

} // namespace glintmark::format
