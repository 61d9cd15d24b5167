#include "publisher_98.h"

#include "format/border_art.h"
#include "format/container/byte_view.h"
#include "format/container/compound_file_reader.h"
#include "format/legacy_pictures.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace glintmark::reader {

namespace {

constexpr int maxGroupDepth = 32;
constexpr double emuPerInch = 914400.0;

enum ChunkKind : quint16 {
    KindTextInContents = 0x00,
    KindTableInContents = 0x01,
    KindPictureFrame = 0x02,
    KindEmbeddedObject = 0x03,
    KindRectangle = 0x05,
    KindTextInQuill = 0x08,
    KindTableInQuill = 0x0a,
    KindGroup = 0x0e,
    KindGroupToo = 0x0f,
    KindPage = 0x14,
    KindDocument = 0x15,
    KindBorderArtStore = 0x1f,
    KindPictureData = 0x21,
    KindObjectData = 0x22,
    KindPaper = 0x27,
};

struct Chunk {
    quint16 id = 0;
    quint16 parent = 0;
    quint16 type = 0;
    qsizetype offset = 0;
    qsizetype end = 0;  // where the next chunk starts
    qsizetype data = 0; // where the chunk's data (a list, a picture) starts
    bool hasData() const { return data > offset && data < end; }
};

// A list in a chunk's data: a count, then items of a fixed size, or (for
// positions) count + 1 offsets from the list's start.
struct List {
    qsizetype items = 0;
    quint32 count = 0;
    quint32 itemSize = 0;
    QList<qsizetype> positions;
};

class Contents : public ByteView {
public:
    explicit Contents(const QByteArray& bytes) : ByteView{bytes} { }

    // The chunk directory in the trailer.
    bool readDirectory()
    {
        if (all.size() < 0x1E || !all.startsWith(QByteArray("\xE8\xAC\x22\x00", 4)))
            return false;
        const qsizetype trailer = u32(0x16);
        if (!fits(trailer, 2, all.size()))
            return false;
        const quint16 count = u16(trailer);
        if (!fits(trailer + 2, qsizetype(count) * 10, all.size()))
            return false;
        QList<qsizetype> starts{trailer, all.size()};
        for (int i = 0; i < count; ++i) {
            const qsizetype entry = trailer + 2 + i * 10;
            Chunk chunk;
            chunk.id = u16(entry + 2);
            chunk.parent = u16(entry + 4);
            chunk.offset = u32(entry + 6);
            if (!fits(chunk.offset, 4, all.size()))
                return false;
            chunk.type = u16(chunk.offset);
            starts.append(chunk.offset);
            chunks_.append(chunk);
        }
        std::sort(starts.begin(), starts.end());
        for (qsizetype i = 0; i < chunks_.size(); ++i) {
            Chunk& chunk = chunks_[i];
            chunk.end = *std::upper_bound(starts.begin(), starts.end(), chunk.offset);
            chunk.data = chunk.offset + u8(chunk.offset + 3);
            byId_.insert(chunk.id, i);
            childrenOf_[chunk.parent].append(i);
        }
        return true;
    }

    const Chunk* chunk(quint16 id) const
    {
        const auto it = byId_.constFind(id);
        return it == byId_.constEnd() ? nullptr : &chunks_.at(*it);
    }
    const Chunk* firstOfType(quint16 type) const
    {
        const auto it = std::find_if(chunks_.begin(), chunks_.end(), [&](const Chunk& k) { return k.type == type; });
        return it == chunks_.end() ? nullptr : &*it;
    }
    QList<const Chunk*> children(quint16 id, quint16 type) const
    {
        QList<const Chunk*> found;
        for (qsizetype i : childrenOf_.value(id))
            if (chunks_.at(i).type == type)
                found.append(&chunks_.at(i));
        return found;
    }
    bool hasChildren(quint16 id) const { return childrenOf_.contains(id); }
    qsizetype countOfType(quint16 type) const
    {
        return std::count_if(chunks_.begin(), chunks_.end(), [&](const Chunk& k) { return k.type == type; });
    }

    std::optional<List> list(qsizetype start, qsizetype end, bool positions) const
    {
        if (!fits(start, 10, end))
            return std::nullopt;
        List list;
        int pointer = 2;
        list.items = start + 10;
        list.count = u16(start);
        quint32 room = u16(start + 2);
        qsizetype at = start + 4;
        if (room < list.count) { // the long form
            if (!fits(start, 18, end))
                return std::nullopt;
            list.count = u32(start);
            room = u32(start + 4);
            if (room < list.count)
                return std::nullopt;
            pointer = 4;
            list.items = start + 18;
            at = start + 8;
        }
        const qsizetype space = end - list.items;
        if (!positions) {
            list.itemSize = pointer == 4 ? u32(at) : u16(at);
            if (list.itemSize != 0 && space / list.itemSize < list.count)
                return std::nullopt;
            return list;
        }
        if (space / pointer < qsizetype(list.count) + 1)
            return std::nullopt;
        for (quint32 i = 0; i <= list.count; ++i) {
            const qsizetype item = list.items + qsizetype(i) * pointer;
            list.positions.append(list.items + (pointer == 4 ? qsizetype(u32(item)) : qsizetype(u16(item))));
        }
        return list;
    }

    // A page's, group's or the document's list of chunk ids.
    std::optional<QList<quint16>> ids(const Chunk& chunk) const
    {
        if (!chunk.hasData())
            return std::nullopt;
        const auto l = list(chunk.data, chunk.end, false);
        if (!l || l->itemSize != 2)
            return std::nullopt;
        QList<quint16> found;
        for (quint32 i = 0; i < l->count; ++i)
            found.append(u16(l->items + qsizetype(i) * 2));
        return found;
    }

private:
    QList<Chunk> chunks_;
    QHash<quint16, qsizetype> byId_;
    QHash<quint16, QList<qsizetype>> childrenOf_;
};

class Publisher98Structures {
public:
    Publisher98Structures(const CompoundFileReader& file, const Contents& contents, int version)
        : file_(file), c_(contents), version_(version)
    {
    }

    std::optional<DocumentModel> read(const Chunk& document)
    {
        const auto pageIds = c_.ids(document);
        if (!pageIds || pageIds->size() < 2)
            return std::nullopt;
        readBorderArt();
        QList<quint16> pages = *pageIds;
        const quint16 master = pages.at(1);
        // After the pages come spare ones (a first page, left and right
        // pages) that are not pages of the document unless something is on them.
        const int spares = version_ == 2 ? 0 : version_ <= 4 ? 1 : 3;
        const qsizetype listed = pages.size();
        for (int spare = 1; spare <= spares; ++spare) {
            const qsizetype at = listed - spare;
            if (at < 3)
                break;
            if (!c_.hasChildren(pages.at(at)))
                pages.removeAt(at);
        }
        pages = pages.mid(2);

        std::optional<ShapeModel> paper = paperBackground(document);
        DocumentModel model;
        for (quint16 page : pages) {
            if (damaged_)
                break;
            PageModel pageModel;
            if (paper)
                pageModel.shapes.append(*paper);
            if (page != master)
                addShapesOf(master, pageModel);
            addShapesOf(page, pageModel);
            model.pages.append(pageModel);
        }
        if (damaged_)
            return std::nullopt;
        return model;
    }

private:
    void addShapesOf(quint16 page, PageModel& into)
    {
        const Chunk* chunk = c_.chunk(page);
        if (!chunk || chunk->type != KindPage)
            return;
        QSet<quint16> open;
        for (quint16 id : listOf(*chunk))
            addShape(id, into, open, 0);
    }

    // A page's or group's list; one that holds something but cannot be read
    // means the document is not whole here.
    QList<quint16> listOf(const Chunk& chunk)
    {
        const auto ids = c_.ids(chunk);
        if (!ids && c_.hasChildren(chunk.id))
            damaged_ = true;
        return ids.value_or(QList<quint16>());
    }

    // A group's shapes are given one by one, in the group's order.
    void addShape(quint16 id, PageModel& into, QSet<quint16>& open, int depth)
    {
        const Chunk* chunk = c_.chunk(id);
        if (!chunk || open.contains(id) || depth > maxGroupDepth)
            return;
        if (++visited_ > maxShapesPerDocument) {
            damaged_ = true;
            return;
        }
        if (chunk->type == KindGroup || chunk->type == KindGroupToo) {
            open.insert(id);
            for (quint16 child : listOf(*chunk))
                addShape(child, into, open, depth + 1);
            open.remove(id);
            return;
        }
        into.shapes.append(shapeModel(*chunk));
    }

    ShapeModel shapeModel(const Chunk& chunk)
    {
        ShapeModel shape;
        shape.hasTextFrame = chunk.type == KindTextInContents || chunk.type == KindTextInQuill;
        const QSizeF frame = frameInches(chunk);
        // A picture frame's picture (any shape that holds picture data gives
        // it), or an embedded object's.
        if (const QList<const Chunk*> data = c_.children(chunk.id, KindPictureData); !data.isEmpty())
            shape.picture = placedPicture(*data.last());
        else if (chunk.type == KindEmbeddedObject) {
            const QList<const Chunk*> objects = c_.children(chunk.id, KindObjectData);
            if (!objects.isEmpty())
                shape.picture = objectPicture(*objects.last());
        }
        if (shape.picture) {
            shape.picture->frameInches = frame;
            return shape;
        }
        if (const auto border = borderOf(chunk))
            shape.picture = PictureData(PictureKind::BorderArt, border->encode(), frame);
        return shape;
    }

    QSizeF frameInches(const Chunk& chunk) const
    {
        const qsizetype at = chunk.offset + 4 + (version_ >= 3 ? 2 : 0);
        if (!c_.fits(at, 16, chunk.end))
            return {};
        const double width = std::abs(double(c_.s32(at + 8)) - c_.s32(at));
        const double height = std::abs(double(c_.s32(at + 12)) - c_.s32(at + 4));
        return QSizeF(width / emuPerInch, height / emuPerInch);
    }

    // A picture frame's picture: its length, then the picture.
    std::optional<PictureData> placedPicture(const Chunk& data)
    {
        if (!c_.fits(data.offset, 8, data.end))
            return std::nullopt;
        const qsizetype length = c_.u32(data.offset + 4);
        if (!c_.fits(data.offset + 8, length, data.end) || length == 0) {
            damaged_ = true;
            return std::nullopt;
        }
        const QByteArray bytes = c_.all.mid(data.offset + 8, length);
        return PictureData(sniffPictureKind(bytes, PictureKind::Wmf), bytes);
    }

    // An embedded object shows the first of its presentations this program can draw.
    std::optional<PictureData> objectPicture(const Chunk& data) const
    {
        if (!data.hasData() || !c_.fits(data.data + 2, 4, data.end))
            return std::nullopt;
        const QString folder = QStringLiteral("Objects/Object %1/").arg(c_.u32(data.data + 2));
        for (int i = 0; i < 10; ++i) {
            const QByteArray stream
                = file_.stream(folder + QChar(2) + QStringLiteral("OlePres%1").arg(i, 3, 10, QChar('0')));
            if (stream.isEmpty())
                continue;
            PictureData picture = presentationPicture(stream);
            if (!picture.bytes.isEmpty())
                return picture;
        }
        return std::nullopt;
    }

    // The picture printed on the paper of every page, when the document keeps it.
    std::optional<ShapeModel> paperBackground(const Chunk& document)
    {
        const Chunk* paper = c_.firstOfType(KindPaper);
        if (!paper)
            return std::nullopt;
        const QList<const Chunk*> data = c_.children(paper->id, KindPictureData);
        if (data.isEmpty())
            return std::nullopt;
        ShapeModel shape;
        shape.picture = placedPicture(*data.last());
        if (!shape.picture)
            return std::nullopt;
        // The page's size, in the document's own record.
        if (document.data - document.offset >= 28 && c_.fits(document.offset + 0x14, 8, document.end))
            shape.picture->frameInches
                = QSizeF(c_.u32(document.offset + 0x14) / emuPerInch, c_.u32(document.offset + 0x18) / emuPerInch);
        return shape;
    }

    // Border art the document keeps, each a header and then where its eight
    // tiles are: metafiles that follow in the same record.
    void readBorderArt()
    {
        if (c_.countOfType(KindBorderArtStore) != 1)
            return;
        const Chunk& store = *c_.firstOfType(KindBorderArtStore);
        if (!store.hasData())
            return;
        const auto l = c_.list(store.data, store.end, true);
        if (!l)
            return;
        QList<qsizetype> bounds = l->positions;
        bounds.append(store.end);
        std::sort(bounds.begin(), bounds.end());
        const qsizetype header = version_ < 5 ? 50 : 92;
        for (qsizetype p = 0; p + 1 < l->positions.size(); ++p) {
            const qsizetype begin = l->positions.at(p);
            const auto next = std::upper_bound(bounds.begin(), bounds.end(), begin);
            if (begin >= store.end || next == bounds.end()) {
                arts_.append(std::nullopt);
                continue;
            }
            arts_.append(readBorderArtRecord(c_.all, begin, *next, header));
        }
    }

    // A rectangular shape's border art, and how wide it is drawn.
    std::optional<BorderArt> borderOf(const Chunk& chunk) const
    {
        switch (chunk.type) {
        case KindTextInContents:
        case KindTableInContents:
        case KindPictureFrame:
        case KindEmbeddedObject:
        case KindRectangle:
        case KindTextInQuill:
        case KindTableInQuill: break;
        default: return std::nullopt;
        }
        qsizetype at = chunk.offset + 4 + (version_ >= 3 ? 2 : 0) + 16;
        const qsizetype needed = version_ == 2 ? 9 : version_ < 5 ? 19 : 27;
        if (!c_.fits(at, needed, chunk.data))
            return std::nullopt;
        at += 2 + (version_ >= 5 ? 8 : 0); // flags
        at += version_ <= 2 ? 2 : 8;       // fill colours
        at += 1 + (version_ >= 3 ? 1 : 0); // pattern
        const quint8 width = c_.u8(version_ <= 2 ? at + 1 : at);
        at += (version_ <= 2 ? 2 : 5) + 2; // line colour and width
        if (!c_.fits(at, version_ == 2 ? 9 : 21, chunk.data))
            return std::nullopt;
        const quint16 art = c_.u16(at);
        if (art >= 0x8000 || art >= arts_.size() || !arts_.at(art) || width == 0)
            return std::nullopt;
        BorderArt border = *arts_.at(art);
        border.tileInches = lineWidthInches(width);
        if (border.tileInches <= 0)
            return std::nullopt;
        return border;
    }

    const CompoundFileReader& file_;
    const Contents& c_;
    const int version_;
    QList<std::optional<BorderArt>> arts_;
    qsizetype visited_ = 0;
    bool damaged_ = false;
};

// The document record's size tells the version.
int versionOf(quint8 recordSize)
{
    switch (recordSize) {
    case 0x5e: return 2;
    case 0x78: return 3;
    case 0x9e: return 4; // 97
    case 0xd2: return 5; // 98
    default: return 0;
    }
}

} // namespace

std::optional<int> publisher98Version(const QByteArray& bytes)
{
    Contents contents(bytes);
    if (!contents.readDirectory())
        return std::nullopt;
    const Chunk* document = contents.firstOfType(KindDocument);
    if (!document)
        return std::nullopt;
    return versionOf(contents.u8(document->offset + 2));
}

std::optional<DocumentModel> readPublisher98(const DocumentBytes& document)
{
    if (!document.compound)
        return std::nullopt;
    const QByteArray bytes = document.compound->stream(QStringLiteral("Contents"));
    Contents contents(bytes);
    if (!contents.readDirectory())
        return std::nullopt;
    const Chunk* record = contents.firstOfType(KindDocument);
    if (!record)
        return std::nullopt;
    const int version = versionOf(contents.u8(record->offset + 2));
    if (version == 0)
        return std::nullopt;
    return Publisher98Structures(*document.compound, contents, version).read(*record);
}

} // namespace glintmark::reader
