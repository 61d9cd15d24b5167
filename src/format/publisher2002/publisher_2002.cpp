#include "publisher_2002.h"

#include "format/border_art.h"
#include "format/container/compound_file_reader.h"
#include "format/drawing/drawing_records.h"
#include "format/drawing/drawing_store.h"

#include <QHash>
#include <QMarginsF>
#include <QRectF>
#include <QSet>
#include <QtEndian>
#include <functional>

namespace glintmark::reader {

namespace {

constexpr int maxDepth = 64;

// Contents blocks: an id byte, a type byte, then data whose size the type gives.
struct Block {
    quint8 id = 0;
    quint8 type = 0;
    qsizetype data = 0;   // offset of the data
    qsizetype length = 0; // for containers: from data to the end, the length field included
    quint32 value = 0;
};

qsizetype fixedLength(quint8 type)
{
    switch (type) {
    case 0x78: case 0x05: case 0x08: case 0x0a: return 0;
    case 0x10: case 0x12: case 0x18: case 0x1a: case 0x07: return 2;
    case 0x20: case 0x22: case 0x58: case 0x68: case 0x70: case 0xb8: return 4;
    case 0x28: return 8;
    case 0x38: return 16;
    case 0x48: return 24;
    case 0xc0: case 0x80: case 0x82: case 0x88: case 0x8a: case 0x90: case 0x98: case 0xa0: return -1;
    default: return 0;
    }
}

std::optional<Block> blockAt(const QByteArray& c, qsizetype at, qsizetype end)
{
    if (at < 0 || at + 2 > end || end > c.size())
        return std::nullopt;
    Block b;
    b.id = quint8(c.at(at));
    b.type = quint8(c.at(at + 1));
    b.data = at + 2;
    const qsizetype fixed = fixedLength(b.type);
    if (fixed < 0) {
        if (b.data + 4 > end)
            return std::nullopt;
        b.length = qFromLittleEndian<quint32>(c.constData() + b.data);
        if (b.length < 4 || b.data + b.length > end)
            return std::nullopt;
    } else {
        b.length = fixed;
        if (b.data + fixed > end)
            return std::nullopt;
        if (fixed == 2)
            b.value = qFromLittleEndian<quint16>(c.constData() + b.data);
        else if (fixed == 4)
            b.value = qFromLittleEndian<quint32>(c.constData() + b.data);
    }
    return b;
}

// Calls visit for each block from begin to end; false when they do not fit.
bool forEachBlock(const QByteArray& c, qsizetype begin, qsizetype end, const std::function<void(const Block&)>& visit)
{
    qsizetype at = begin;
    for (int guard = 0; at < end && guard < 1'000'000; ++guard) {
        const auto b = blockAt(c, at, end);
        if (!b)
            return false;
        visit(*b);
        at = b->data + b->length;
    }
    return at == end;
}

struct Chunk {
    quint32 type = 0;
    qsizetype offset = -1;
};

// A chunk's blocks: its length (itself included) first.
bool forEachChunkBlock(const QByteArray& c, const Chunk& chunk, const std::function<void(const Block&)>& visit)
{
    if (chunk.offset < 0 || chunk.offset + 4 > c.size())
        return false;
    const qsizetype end = chunk.offset + qFromLittleEndian<quint32>(c.constData() + chunk.offset);
    if (end > c.size() || end < chunk.offset + 4)
        return false;
    return forEachBlock(c, chunk.offset + 4, end, visit);
}

// One shape of the drawings, with its group's shapes inside.
struct DrawnShape {
    quint32 seqNum = 0;
    bool hasSeqNum = false;
    std::optional<quint32> pib;
    std::optional<quint32> fillPib; // a shape filled with a picture (not a pattern)
    quint32 lineWidthEmu = 0;       // no line drawn; border art takes the line's width
    QList<DrawnShape> children;
    bool isGroup = false;
    QSizeF size;        // placed size: inches for a page's shape, group units for a group's child
    bool childAnchor = false;
    QRectF groupCoordinates; // for a group's own record: the units its children are placed in
    QMarginsF crop;
};

constexpr double emuPerInch = 914400.0;

QList<DrawnShape> drawnShapes(const QByteArray& d, const DrawingRecord& group, int depth)
{
    QList<DrawnShape> shapes;
    if (depth > maxDepth)
        return shapes;
    forEachDrawingRecord(d, group.contents, group.contents + group.length, [&](const DrawingRecord& r) {
        if (r.type == 0xF003) {
            DrawnShape nested;
            nested.isGroup = true;
            nested.children = drawnShapes(d, r, depth + 1);
            // The nested group's own record (its first shape) names it.
            if (!nested.children.isEmpty() && nested.children.first().isGroup && nested.children.first().children.isEmpty()) {
                const DrawnShape leader = nested.children.takeFirst();
                nested.seqNum = leader.seqNum;
                nested.hasSeqNum = leader.hasSeqNum;
                nested.size = leader.size;
                nested.childAnchor = leader.childAnchor;
                nested.groupCoordinates = leader.groupCoordinates;
            }
            shapes.append(nested);
            return;
        }
        if (r.type != 0xF004)
            return;
        DrawnShape shape;
        forEachDrawingRecord(d, r.contents, r.contents + r.length, [&](const DrawingRecord& part) {
            if (part.type == 0xF00A && part.length >= 8)
                shape.isGroup = qFromLittleEndian<quint32>(d.constData() + part.contents + 4) & 0x1;
            else if (part.type == 0xF00B) {
                shape.pib = drawingRecordValue(d, part, 0x0104, 0, part.instance);
                const quint32 fillType = drawingRecordValue(d, part, 0x0180, 0, part.instance).value_or(0);
                if (fillType == 2 || fillType == 3) // a texture or a picture
                    shape.fillPib = drawingRecordValue(d, part, 0x0186, 0, part.instance);
                // A line is drawn when its flags say so (and do not say "use the line
                // flag" without it); Publisher's default line is three quarters of a point.
                const auto lineFlags = drawingRecordValue(d, part, 0x01FF, 0, part.instance);
                if (lineFlags && !((*lineFlags & (1u << 19)) && !(*lineFlags & (1u << 3))))
                    shape.lineWidthEmu = drawingRecordValue(d, part, 0x01CB, 0, part.instance).value_or(9525);
                // Crop from each side: signed 16.16 fractions of the picture.
                auto fraction = [&](quint16 id) { return qint32(drawingRecordValue(d, part, id, 0, part.instance).value_or(0)) / 65536.0; };
                shape.crop = QMarginsF(fraction(0x0102), fraction(0x0100), fraction(0x0103), fraction(0x0101));
            }
            else if (part.type == 0xF010) {
                const auto xs = drawingRecordValue(d, part, 0x2001, 4, 4), ys = drawingRecordValue(d, part, 0x2002, 4, 4);
                const auto xe = drawingRecordValue(d, part, 0x2003, 4, 4), ye = drawingRecordValue(d, part, 0x2004, 4, 4);
                if (xs && ys && xe && ye)
                    shape.size = QSizeF((double(qint32(*xe)) - qint32(*xs)) / emuPerInch,
                                        (double(qint32(*ye)) - qint32(*ys)) / emuPerInch);
            } else if (part.type == 0xF00F && part.length >= 16) {
                const char* p = d.constData() + part.contents;
                shape.size = QSizeF(double(qFromLittleEndian<qint32>(p + 8)) - qFromLittleEndian<qint32>(p),
                                    double(qFromLittleEndian<qint32>(p + 12)) - qFromLittleEndian<qint32>(p + 4));
                shape.childAnchor = true;
            } else if (part.type == 0xF009 && part.length >= 16) {
                const char* p = d.constData() + part.contents;
                shape.groupCoordinates = QRectF(QPointF(qFromLittleEndian<qint32>(p), qFromLittleEndian<qint32>(p + 4)),
                                                QPointF(qFromLittleEndian<qint32>(p + 8), qFromLittleEndian<qint32>(p + 12)));
            } else if (part.type == 0xF011) {
                const auto seq = drawingRecordValue(d, part, 0x6801, 4, int((part.length - 4) / 6));
                shape.hasSeqNum = seq.has_value();
                shape.seqNum = seq.value_or(0);
            }
        });
        shapes.append(shape);
    });
    return shapes;
}

// The border art store: a list of entries, each with its tiles (metafiles)
// and, for each of the eight places around a frame, which tile goes there
// (given as the tiles' offsets, in the tiles' order).
QList<std::optional<BorderArt>> borderArtStore(const QByteArray& c, const Chunk& store)
{
    QList<std::optional<BorderArt>> arts;
    auto containers = [&](const Block& b, quint8 id, const std::function<void(const Block&)>& visit) {
        if (fixedLength(b.type) < 0)
            forEachBlock(c, b.data + 4, b.data + b.length, [&](const Block& item) {
                if (item.id == id || id == 0xFF)
                    visit(item);
            });
    };
    forEachChunkBlock(c, store, [&](const Block& list) {
        if (list.id != 0x02)
            return;
        containers(list, 0xFF, [&](const Block& entry) {
            BorderArt art;
            QList<quint32> offsets;
            containers(entry, 0x0A, [&](const Block& images) {
                containers(images, 0x00, [&](const Block& image) {
                    bool taken = false;
                    containers(image, 0x01, [&](const Block& data) {
                        if (!taken && fixedLength(data.type) < 0 && art.tiles.size() < 8) {
                            art.tiles.append(c.mid(data.data + 4, data.length - 4));
                            taken = true;
                        }
                    });
                });
            });
            containers(entry, 0x08, [&](const Block& places) {
                containers(places, 0x00, [&](const Block& place) { offsets.append(place.value); });
            });
            if (art.tiles.isEmpty() || offsets.isEmpty()) {
                arts.append(std::nullopt);
                return;
            }
            QList<quint32> distinct = offsets;
            std::sort(distinct.begin(), distinct.end());
            distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
            for (size_t place = 0; place < 8; ++place) {
                const quint32 offset = offsets.at(std::min<qsizetype>(qsizetype(place), offsets.size() - 1));
                const qsizetype rank = std::lower_bound(distinct.begin(), distinct.end(), offset) - distinct.begin();
                art.tileAt[place] = quint8(std::min<qsizetype>(rank, art.tiles.size() - 1));
            }
            arts.append(art);
        });
    });
    return arts;
}

} // namespace

std::optional<DocumentModel> readPublisher2002(const QByteArray& file)
{
    const auto compound = CompoundFileReader::open(file);
    if (!compound)
        return std::nullopt;
    const QByteArray c = compound->stream(QStringLiteral("Contents"));
    if (c.size() < 0x1E || !c.startsWith(QByteArray("\xE8\xAC\x2C\x00", 4)))
        return std::nullopt;

    // The chunk directory in the trailer: sequence number = position.
    const qsizetype trailer = qFromLittleEndian<quint32>(c.constData() + 0x1A);
    if (trailer + 4 > c.size())
        return std::nullopt;
    QList<Chunk> chunks;
    qsizetype at = trailer + 4;
    for (int part = 0; part < 3; ++part) {
        const auto b = blockAt(c, at, c.size());
        if (!b)
            return std::nullopt;
        if (b->type == 0x90) {
            const bool fits = forEachBlock(c, b->data + 4, b->data + b->length, [&](const Block& entry) {
                Chunk chunk;
                if (entry.type == 0x88)
                    forEachBlock(c, entry.data + 4, entry.data + entry.length, [&](const Block& field) {
                        if (field.id == 0x02) chunk.type = field.value;
                        if (field.id == 0x04) chunk.offset = field.value;
                    });
                chunks.append(chunk);
            });
            if (!fits)
                return std::nullopt;
            break;
        }
        at = b->data + b->length;
    }
    const auto documentChunk = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& k) { return k.type == 0x44; });
    if (documentChunk == chunks.end())
        return std::nullopt;

    // Pages in the document's order; master and placeholder pages are not pages.
    QList<quint32> pageOrder;
    if (!forEachChunkBlock(c, *documentChunk, [&](const Block& b) {
            if (b.id == 0x02 && fixedLength(b.type) < 0) // the page list
                forEachBlock(c, b.data + 4, b.data + b.length, [&](const Block& item) {
                    if (item.id == 0)
                        pageOrder.append(item.value);
                });
        }))
        return std::nullopt;
    static const QSet<quint32> placeholders{0x10d, 0x110, 0x113, 0x117};
    // A page's shapes, by position in pageOrder; a master page's shapes show
    // on every page it is applied to, before the page's own.
    QHash<quint32, QList<qsizetype>> pagesOfShape;
    QHash<quint32, QList<quint32>> masterShapes;
    QHash<quint32, quint32> masterBackgrounds;
    QList<quint32> pages;
    QList<std::optional<quint32>> appliedMasters, backgrounds;
    for (quint32 seq : pageOrder) {
        if (seq >= quint32(chunks.size()) || chunks.at(seq).type != 0x43 || placeholders.contains(seq))
            continue;
        bool master = false;
        std::optional<quint32> appliedMaster, background;
        QList<quint32> onPage;
        if (!forEachChunkBlock(c, chunks.at(seq), [&](const Block& b) {
                if (b.id == 0x02 && fixedLength(b.type) < 0) // the page's shapes
                    forEachBlock(c, b.data + 4, b.data + b.length, [&](const Block& item) {
                        if (item.type == 0x70)
                            onPage.append(item.value);
                    });
                if (b.id == 0x0E && b.type == 0xC0)
                    for (qsizetype i = b.data + 4; i < b.data + b.length; ++i)
                        master = master || c.at(i) != 0;
                if (b.id == 0x0D && (b.length == 2 || b.length == 4))
                    appliedMaster = b.value;
                if (b.id == 0x0A && (b.length == 2 || b.length == 4)) // the page's background, a shape
                    background = b.value;
            }))
            return std::nullopt;
        if (master) {
            masterShapes.insert(seq, onPage);
            if (background)
                masterBackgrounds.insert(seq, *background);
            continue;
        }
        for (quint32 shape : onPage)
            pagesOfShape[shape].append(pages.size());
        pages.append(seq);
        appliedMasters.append(appliedMaster);
        backgrounds.append(background);
    }
    QSet<quint32> fromMaster; // a shape a page shows from its master
    QSet<quint32> asBackground; // a page's background: given only when it shows a picture
    qsizetype placements = pagesOfShape.size();
    for (qsizetype page = 0; page < pages.size(); ++page) {
        const auto master = appliedMasters.at(page);
        std::optional<quint32> background = backgrounds.at(page);
        if (!background && master && masterBackgrounds.contains(*master))
            background = masterBackgrounds.value(*master);
        if (background) {
            pagesOfShape[*background].append(page);
            asBackground.insert(*background);
        }
        if (!master || !masterShapes.contains(*master))
            continue;
        placements += masterShapes.value(*master).size();
        if (placements > maxShapesPerDocument)
            return std::nullopt;
        for (quint32 shape : masterShapes.value(*master)) {
            pagesOfShape[shape].append(page);
            fromMaster.insert(shape);
        }
    }

    // Which shapes hold text, and which are drawn with border art.
    QSet<quint32> textShapes;
    QHash<quint32, quint32> borderOfShape;
    for (qsizetype seq = 0; seq < chunks.size(); ++seq) {
        const Chunk& k = chunks.at(seq);
        if (k.type != 0x01 && k.type != 0x20 && k.type != 0x10)
            continue;
        forEachChunkBlock(c, k, [&](const Block& b) {
            if (b.id == 0x27 && k.type != 0x10)
                textShapes.insert(quint32(seq));
            if (b.id == 0x09 && (b.length == 2 || b.length == 4))
                borderOfShape.insert(quint32(seq), b.value);
        });
    }
    const auto store = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& k) { return k.type == 0x46; });
    const QList<std::optional<BorderArt>> borderArts = store == chunks.end() ? QList<std::optional<BorderArt>>()
                                                                               : borderArtStore(c, *store);

    // The drawings, in order, and the pictures they name.
    const QByteArray escher = compound->stream(QStringLiteral("Escher/EscherStm"));
    const QByteArray delay = compound->stream(QStringLiteral("Escher/EscherDelayStm"));
    const QList<PictureData> index = pictureIndex(escher, delay);

    // Each page's background picture, shapes from its master, then its own.
    QList<QList<ShapeModel>> backgroundPart(pages.size()), masterPart(pages.size()), ownPart(pages.size());
    bool anyDrawing = false;
    bool unreadablePicture = false; // a damaged store: leave the document to the slower, careful path
    // scale turns a shape's own units into inches (a group's children are
    // placed in the group's units).
    std::function<void(const DrawnShape&, QList<ShapeModel>&, QSizeF)> place = [&](const DrawnShape& s,
                                                                                     QList<ShapeModel>& into,
                                                                                     QSizeF scale) {
        const QSizeF factor = s.childAnchor ? scale : QSizeF(1, 1); // a page anchor is in inches already
        const QSizeF inches(s.size.width() * factor.width(), s.size.height() * factor.height());
        if (s.isGroup && s.children.isEmpty() && !s.pib)
            return; // a group's own record
        if (!s.children.isEmpty() || (s.isGroup && !s.pib)) {
            const QRectF units = s.groupCoordinates.normalized();
            const QSizeF childScale = units.width() > 0 && units.height() > 0
                ? QSizeF(std::abs(inches.width()) / units.width(), std::abs(inches.height()) / units.height())
                : QSizeF(0, 0);
            for (const DrawnShape& child : s.children)
                place(child, into, childScale);
            return;
        }
        ShapeModel shape;
        // A picture frame's picture, else the picture a shape is filled with.
        const std::optional<quint32> pib = s.pib && *s.pib != 0 ? s.pib : s.fillPib;
        if (pib && *pib >= 1 && *pib <= quint32(index.size()) && !index.at(int(*pib - 1)).bytes.isEmpty()) {
            shape.picture = index.at(int(*pib - 1));
            shape.picture->frameInches = QSizeF(std::abs(inches.width()), std::abs(inches.height()));
            if (pib == s.pib)
                shape.picture->crop = s.crop;
        } else if (pib && *pib != 0) {
            unreadablePicture = true;
        } else if (s.hasSeqNum && borderOfShape.contains(s.seqNum)) {
            // A frame drawn with border art gives one picture of its border.
            const quint32 art = borderOfShape.value(s.seqNum);
            if (art < quint32(borderArts.size()) && borderArts.at(art) && s.lineWidthEmu > 0) {
                BorderArt border = *borderArts.at(art);
                border.tileInches = s.lineWidthEmu / emuPerInch;
                shape.picture = PictureData(PictureKind::BorderArt, border.encode(),
                                            QSizeF(std::abs(inches.width()), std::abs(inches.height())));
            }
        }
        const bool bordered = shape.picture && shape.picture->kind == PictureKind::BorderArt;
        shape.hasTextFrame = (!shape.picture || bordered) && s.hasSeqNum && textShapes.contains(s.seqNum);
        into.append(shape);
    };
    forEachDrawingRecord(escher, 0, escher.size(), [&](const DrawingRecord& top) {
        if (top.type != 0xF002)
            return;
        forEachDrawingRecord(escher, top.contents, top.contents + top.length, [&](const DrawingRecord& r) {
            if (r.type != 0xF003)
                return;
            anyDrawing = true;
            for (const DrawnShape& s : drawnShapes(escher, r, 0)) {
                if (!s.hasSeqNum)
                    continue; // the patriarch
                for (qsizetype page : pagesOfShape.value(s.seqNum)) {
                    if (asBackground.contains(s.seqNum)) {
                        QList<ShapeModel> drawn;
                        place(s, drawn, QSizeF(1, 1));
                        for (const ShapeModel& shape : drawn)
                            if (shape.picture)
                                backgroundPart[page].append(shape);
                    } else {
                        place(s, fromMaster.contains(s.seqNum) ? masterPart[page] : ownPart[page], QSizeF(1, 1));
                    }
                }
            }
        });
    });
    if (unreadablePicture || (!anyDrawing && !pages.isEmpty() && !escher.isEmpty()))
        return std::nullopt;
    DocumentModel model;
    for (qsizetype page = 0; page < pages.size(); ++page)
        model.pages.append(PageModel{backgroundPart.at(page) + masterPart.at(page) + ownPart.at(page)});
    return model;
}

} // namespace glintmark::reader
