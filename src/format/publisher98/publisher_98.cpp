#include "publisher_98.h"

#include "contents_98.h"
#include "format/border_art.h"
#include "format/container/compound_file_reader.h"
#include "format/recovery/legacy_pictures.h"
#include "format/units.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace glintmark::format {

namespace {

using namespace publisher98;

constexpr int maxGroupDepth = 32;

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
            // Publisher 2000 keeps records of its own under its spare pages:
            // there only shapes make one a page.
            if (version_ >= 6 ? !hasShapes(pages.at(at)) : !c_.hasChildren(pages.at(at)))
                pages.removeAt(at);
        }
        pages = pages.mid(2);

        pageSize_ = pageSizeOf(document);
        origin_ = placementOrigin(document);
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
    bool hasShapes(quint16 page)
    {
        PageModel shapes;
        addShapesOf(page, shapes);
        return !shapes.shapes.isEmpty();
    }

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
        const QRectF frame = frameOnPage(chunk);
        // A picture frame's picture (any shape that holds picture data gives
        // it), or an embedded object's.
        if (const QList<const Chunk*> data = c_.children(chunk.id, KindPictureData); !data.isEmpty())
            shape.picture = placedPicture(*data.last());
        else if (chunk.type == KindEmbeddedObject) {
            const QList<const Chunk*> objects = c_.children(chunk.id, KindObjectData);
            if (!objects.isEmpty())
                shape.picture = objectPicture(*objects.last());
            if (shape.picture)
                shape.picture->role = PictureRole::EmbeddedObject;
        }
        // A frame that names the file of its picture but holds none of its
        // bytes only links to it: the picture is read from beside the
        // document, or told as lost, never left out unsaid.
        if (!shape.picture && chunk.type == KindPictureFrame && !c_.children(chunk.id, KindPictureName).isEmpty()) {
            shape.picture = PictureData(PictureKind::Unknown, {});
            shape.picture->naming.linked = true;
        }
        if (!shape.picture)
            if (const auto border = borderOf(chunk)) {
                shape.picture = PictureData(PictureKind::BorderArt, border->encode());
                shape.picture->role = PictureRole::Border;
            }
        if (shape.picture && shape.picture->role != PictureRole::Border)
            if (const QList<const Chunk*> names = c_.children(chunk.id, KindPictureName); !names.isEmpty())
                shape.picture->naming.insertedName = fileNameAt(names.last()->data, names.last()->end);
        if (shape.picture) {
            shape.picture->frameInches = frame.size();
            // Frames are placed from the page's centre (Publisher 2.0 and 97
            // from a point far off it, which the document record names); the
            // page's size puts them from its top left corner, as the later
            // versions' are.
            shape.picture->pageInches = pageSize_.isEmpty()
                ? frame
                : frame.translated(pageSize_.width() / 2 - origin_, pageSize_.height() / 2 - origin_);
        }
        return shape;
    }

    // How far Publisher 2.0 and 97 place the page's centre from their
    // coordinates' origin, in inches: 25, or 120 for a banner (the record's
    // mark 7).
    double placementOrigin(const Chunk& document) const
    {
        if (version_ > 4)
            return 0;
        constexpr quint16 bannerMark = 7;
        const bool banner
            = c_.fits(document.offset + 0x12, 2, document.end) && c_.u16(document.offset + 0x12) == bannerMark;
        return banner ? 120 : 25;
    }

    // The page's size, in the document's own record; empty when it does not say.
    QSizeF pageSizeOf(const Chunk& document) const
    {
        if (document.data - document.offset < 28 || !c_.fits(document.offset + 0x14, 8, document.end))
            return {};
        return QSizeF(c_.u32(document.offset + 0x14) / emuPerInch, c_.u32(document.offset + 0x18) / emuPerInch);
    }

    // Where the shape's frame sits on its page.
    QRectF frameOnPage(const Chunk& chunk) const
    {
        const qsizetype at = chunk.offset + 4 + (version_ >= 3 ? 2 : 0);
        if (!c_.fits(at, 16, chunk.end))
            return {};
        return QRectF(QPointF(c_.s32(at) / emuPerInch, c_.s32(at + 4) / emuPerInch),
                      QPointF(c_.s32(at + 8) / emuPerInch, c_.s32(at + 12) / emuPerInch))
            .normalized();
    }

    // The name of the file a picture was inserted from, as these versions
    // keep it: its length in bytes twice, then the name, ending with a NUL
    // (UTF-16 from 98 on, a byte a character before). Empty when there is
    // no such record.
    QString fileNameAt(qsizetype at, qsizetype end) const
    {
        constexpr quint32 longestName = 2048;
        if (!c_.fits(at, 8, end))
            return {};
        const quint32 length = c_.u32(at);
        if (length < 2 || length > longestName || length != c_.u32(at + 4) || !c_.fits(at + 8, length, end))
            return {};
        const qsizetype text = at + 8;
        const bool wide = length % 2 == 0 && c_.u8(text + 1) == 0;
        QString name;
        for (qsizetype i = 0; i < qsizetype(length); i += wide ? 2 : 1) {
            const QChar c = wide ? QChar(c_.u16(text + i)) : QChar(c_.u8(text + i)); // single bytes: Latin-1
            if (c.isNull())
                break;
            if (c.unicode() < 0x20)
                return {}; // not a name
            name += c;
        }
        return name;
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
        shape.picture->role = PictureRole::PageBackground;
        shape.picture->frameInches = pageSizeOf(document);
        shape.picture->naming.insertedName = fileNameAt(paper->data, paper->end);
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
        // Publisher 2000's shape records lay their line out differently:
        // its border art is not read.
        if (version_ >= 6)
            return std::nullopt;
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
    QSizeF pageSize_;   // the page's size, from the document record
    double origin_ = 0; // see placementOrigin
};

// The document record's size tells the version. Publisher 2000 wrote 0xde
// or 0xe8; the later Publishers that save in its format write larger records
// of the same layout, which are read as 2000's.
int versionOf(quint8 recordSize)
{
    switch (recordSize) {
    case 0x5e: return 2;
    case 0x78: return 3;
    case 0x9e: return 4; // 97
    case 0xd2: return 5; // 98
    default: return recordSize > 0xd2 ? 6 : 0;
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

std::optional<DocumentModel> readPublisher98(const DocumentBytes& document, int assumedVersion)
{
    if (!document.compound)
        return std::nullopt;
    Contents contents(document.contents);
    if (!contents.readDirectory())
        return std::nullopt;
    const Chunk* record = contents.firstOfType(KindDocument);
    if (!record)
        return std::nullopt;
    int version = versionOf(contents.u8(record->offset + 2));
    if (version == 0)
        version = assumedVersion;
    if (version == 0)
        return std::nullopt;
    return Publisher98Structures(*document.compound, contents, version).read(*record);
}

} // namespace glintmark::format
