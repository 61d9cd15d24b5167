#include "publisher_2002.h"

#include "border_art_store.h"
#include "colour_scheme.h"
#include "contents_chunks.h"
#include "embedded_objects.h"
#include "format/container/compound_file_reader.h"
#include "format/drawing/drawing_constants.h"
#include "format/drawing/drawing_store.h"
#include "format/drawing/drawn_shapes.h"
#include "page_layout.h"
#include "text_anchors.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace glintmark::format {

namespace {

namespace shape_block {
constexpr quint8 borderArt = 0x09;
constexpr quint8 objectId = 0x0F;   // a shape anchored in text: the id its object character names
constexpr quint8 text = 0x27;       // the text id of the shape's story
constexpr quint8 chainPlace = 0x28; // a linked text box's place in its chain
} // namespace shape_block

// What the Contents stream says of shapes: which hold text, which are drawn
// with border art, which stories hold anchored shapes.
struct ShapeFacts {
    QSet<quint32> textShapes;
    QHash<quint32, quint32> borderOfShape;
    QList<std::optional<BorderArt>> borderArts;
    QList<quint32> colourScheme;
    TextFacts text;
};

ShapeFacts readShapeFacts(const QByteArray& c, const QList<Chunk>& chunks, const QByteArray& quill)
{
    ShapeFacts facts;
    facts.text.storyObjects = readEmbeddedObjects(quill);
    for (qsizetype seq = 0; seq < chunks.size(); ++seq) {
        const Chunk& k = chunks.at(seq);
        if (k.type != chunk_type::textShape && k.type != chunk_type::shape && k.type != chunk_type::pictureShape)
            continue;
        forEachChunkBlock(c, k, [&](const Block& b) {
            if (b.id == shape_block::text && b.holdsValue()) {
                facts.text.textOfShape.insert(quint32(seq), b.value);
                // A table keeps its cells' text too; it is a text frame
                // here only where that text holds pictures.
                if (k.type != chunk_type::pictureShape || facts.text.storyObjects.contains(b.value))
                    facts.textShapes.insert(quint32(seq));
            } else if (b.id == shape_block::text && k.type != chunk_type::pictureShape) {
                facts.textShapes.insert(quint32(seq));
            }
            if (b.id == shape_block::chainPlace && b.holdsValue())
                facts.text.chainPlace.insert(quint32(seq), b.value);
            if (b.id == shape_block::objectId && b.holdsValue())
                facts.text.shapeOfObject.insert(b.value, quint32(seq));
            if (b.id == shape_block::borderArt && b.holdsValue())
                facts.borderOfShape.insert(quint32(seq), b.value);
        });
    }
    const auto store = std::find_if(chunks.begin(), chunks.end(),
                                    [](const Chunk& k) { return k.type == chunk_type::borderArtStore; });
    if (store != chunks.end())
        facts.borderArts = readBorderArtStore(c, *store);
    facts.colourScheme = readColourScheme(c, chunks);
    return facts;
}

// Turns the drawings' shapes into the model's shapes: groups taken apart,
// each shape's picture, fill or border art, placed sizes in inches.
class ShapePlacer {
public:
    // Page anchors count from the middle of the page.
    ShapePlacer(const QList<PictureData>& index, const ShapeFacts& facts, QSizeF pageInches)
        : index_(index), facts_(facts), pageCentre_(pageInches.width() / 2, pageInches.height() / 2)
    {
    }

    // A group's own flips and turn, about its centre: its members take them on.
    struct GroupTurn {
        QPointF centre;
        bool flipHorizontal = false, flipVertical = false;
        double degrees = 0; // clockwise

        QPointF moved(QPointF p) const
        {
            QPointF d = p - centre;
            if (flipHorizontal)
                d.setX(-d.x());
            if (flipVertical)
                d.setY(-d.y());
            const double r = qDegreesToRadians(degrees), c = std::cos(r), s = std::sin(r);
            return centre + QPointF(d.x() * c - d.y() * s, d.x() * s + d.y() * c);
        }
        // The member's look with the group's after it: the flips add up, and
        // a group flipped along one axis turns its members the other way.
        void applyTo(PictureAppearance& look) const
        {
            const bool mirrored = flipHorizontal != flipVertical;
            look.rotationDegrees = degrees + (mirrored ? -look.rotationDegrees : look.rotationDegrees);
            look.flipHorizontal = look.flipHorizontal != flipHorizontal;
            look.flipVertical = look.flipVertical != flipVertical;
        }
    };

    // How a shape's own units become inches on the page: a page's shapes
    // are placed in inches already, a group's children in the group's units.
    struct Placement {
        QPointF unitsOrigin, pageOrigin;
        QSizeF inchesPerUnit{1, 1};
        QList<GroupTurn> turns; // of the groups it lies in, innermost first

        QRectF onPage(const QRectF& units) const
        {
            const QPointF from = units.topLeft() - unitsOrigin;
            return QRectF(pageOrigin.x() + from.x() * inchesPerUnit.width(),
                          pageOrigin.y() + from.y() * inchesPerUnit.height(), units.width() * inchesPerUnit.width(),
                          units.height() * inchesPerUnit.height())
                .normalized();
        }
    };

    // The shapes anchored in text, once all drawings are read: a text
    // shape's become its inline pictures.
    void setAnchors(const TextAnchors* anchors) { anchors_ = anchors; }

    void place(const DrawnShape& s, QList<ShapeModel>& into) { place(s, into, Placement{}); }

    void place(const DrawnShape& s, QList<ShapeModel>& into, const Placement& within)
    {
        const QRectF onPage = s.childAnchor ? within.onPage(s.anchor) : s.anchor.normalized().translated(pageCentre_);
        if (s.isGroup && s.children.isEmpty() && !s.pib)
            return; // a group's own record
        if (!s.children.isEmpty() || (s.isGroup && !s.pib)) {
            const QRectF units = s.groupCoordinates.normalized();
            // A group turned sideways keeps its placement turned too: its
            // members lie in the frame the other way round.
            QRectF frame = onPage;
            if (sideways(s.appearance.rotationDegrees)) {
                frame.setSize(onPage.size().transposed());
                frame.moveCenter(onPage.center());
            }
            Placement children{units.topLeft(), frame.topLeft(), QSizeF(0, 0), within.turns};
            if (units.width() > 0 && units.height() > 0)
                children.inchesPerUnit = QSizeF(frame.width() / units.width(), frame.height() / units.height());
            const PictureAppearance& own = s.appearance;
            if (own.flipHorizontal || own.flipVertical || own.rotationDegrees != 0)
                children.turns.prepend(
                    GroupTurn{frame.center(), own.flipHorizontal, own.flipVertical, own.rotationDegrees});
            for (const DrawnShape& child : s.children)
                place(child, into, children);
            return;
        }
        ShapeModel shape = shapeOf(s, onPage);
        if (shape.picture && !within.turns.isEmpty()) {
            // Where the groups' flips and turns put the frame, and how they
            // show its picture.
            QPointF centre = onPage.center();
            for (const GroupTurn& turn : within.turns) {
                centre = turn.moved(centre);
                turn.applyTo(shape.picture->appearance);
            }
            shape.picture->pageInches.moveCenter(centre);
        }
        into.append(shape);
    }

private:
    ShapeModel shapeOf(const DrawnShape& s, const QRectF& onPage)
    {
        const QSizeF frame = onPage.size();
        ShapeModel shape;
        shape.pageInches = onPage;
        if (s.fillColourReference)
            shape.solidFill = resolveColour(*s.fillColourReference, facts_.colourScheme);
        // A picture frame's picture, else the picture a shape is filled with.
        const std::optional<quint32> pib = s.pib && *s.pib != 0 ? s.pib : s.fillPib;
        std::optional<PictureData> picture = indexedPicture(index_, pib);
        if (!picture && pib && *pib != 0) {
            // A picture the drawing names but the store cannot give (a store
            // cut short or damaged, or a picture the document only links to)
            // stays a picture without data: told as lost, never left out.
            picture = PictureData(PictureKind::Unknown, {});
        }
        if (picture) {
            shape.picture = std::move(*picture);
            shape.picture->frameInches = unrotatedFrame(s, frame);
            shape.picture->pageInches = onPage;
            shape.picture->role = pib == s.pib ? PictureRole::Frame : PictureRole::Fill;
            shape.picture->tiled = pib != s.pib && s.fillTiled;
            shape.picture->crop = s.crop; // a picture fill is cropped as a frame's picture is
            shape.picture->appearance = appearanceOf(s, shape.picture->role);
            shape.picture->naming = s.naming;
        } else if (s.hasSeqNum && facts_.borderOfShape.contains(s.seqNum)) {
            shape.picture = borderPicture(s, frame);
            if (shape.picture)
                shape.picture->pageInches = onPage;
        }
        const bool bordered = shape.picture && shape.picture->kind == PictureKind::BorderArt;
        shape.hasTextFrame = (!shape.picture || bordered) && s.hasSeqNum && facts_.textShapes.contains(s.seqNum);
        if (shape.hasTextFrame && anchors_ && !placingAnchored_)
            shape.inlinePictures = anchoredPictures(s.seqNum);
        return shape;
    }

    // The pictures anchored in the part of its story a text shape shows. The
    // document says nothing of where on the page its text puts them.
    QList<PictureData> anchoredPictures(quint32 textShape)
    {
        QList<PictureData> pictures;
        placingAnchored_ = true;
        for (const DrawnShape* anchored : anchors_->shownIn(textShape)) {
            QList<ShapeModel> drawn;
            place(*anchored, drawn);
            for (ShapeModel& shape : drawn)
                if (shape.picture) {
                    shape.picture->pageInches = QRectF();
                    pictures.append(std::move(*shape.picture));
                }
        }
        placingAnchored_ = false;
        return pictures;
    }

    // The frame's settings for its picture, its colours made real. A
    // frame's line and shadow go round a picture frame's picture (a fill
    // fills the shape inside its line; border art is drawn in the line's place).
    PictureAppearance appearanceOf(const DrawnShape& s, PictureRole role) const
    {
        PictureAppearance look = s.appearance;
        if (s.recolorReference)
            look.recolor = resolveColour(*s.recolorReference, facts_.colourScheme);
        if (s.transparentReference)
            look.transparentColor = resolveColour(*s.transparentReference, facts_.colourScheme);
        if (role != PictureRole::Frame)
            return look;
        const bool borderArt = s.hasSeqNum && facts_.borderOfShape.contains(s.seqNum);
        for (int side = 0; side < 4 && !borderArt; ++side) {
            if (const auto& line = s.lines[side]) {
                FrameLine drawn;
                drawn.color = resolveColour(line->color, facts_.colourScheme).value_or(drawn.color);
                drawn.widthPoints = line->widthEmu / emuPerPoint;
                drawn.dashing = line->dashing;
                drawn.compound = line->compound;
                drawn.inset = line->inset;
                look.lines[side] = drawn;
            }
        }
        if (s.shadow) {
            FrameShadow shadow;
            const quint32 rgb = resolveColour(s.shadow->color, facts_.colourScheme).value_or(shadow.color) & 0x00FFFFFF;
            shadow.color = rgb | (quint32(std::lround(s.shadow->opacity * 255)) << 24);
            shadow.offsetXPoints = s.shadow->offsetXEmu / emuPerPoint;
            shadow.offsetYPoints = s.shadow->offsetYEmu / emuPerPoint;
            look.shadow = shadow;
        }
        return look;
    }

    // A shape turned nearer a quarter than a half keeps its placement turned
    // by a quarter too (the drawing format's rule): the picture's own frame
    // has the sides the other way round.
    static QSizeF unrotatedFrame(const DrawnShape& s, QSizeF frame)
    {
        return sideways(s.appearance.rotationDegrees) ? frame.transposed() : frame;
    }

    static bool sideways(double rotationDegrees)
    {
        const double degrees = std::fmod(std::fmod(rotationDegrees, 360.0) + 360.0, 360.0);
        return (degrees >= 45 && degrees < 135) || (degrees >= 225 && degrees < 315);
    }

    // A frame drawn with border art gives one picture of its border.
    std::optional<PictureData> borderPicture(const DrawnShape& s, QSizeF frame) const
    {
        const quint32 art = facts_.borderOfShape.value(s.seqNum);
        if (art >= quint32(facts_.borderArts.size()) || !facts_.borderArts.at(art) || s.lineWidthEmu == 0)
            return std::nullopt;
        BorderArt border = *facts_.borderArts.at(art);
        border.tileInches = s.lineWidthEmu / emuPerInch;
        PictureData picture(PictureKind::BorderArt, border.encode(), frame);
        picture.role = PictureRole::Border;
        return picture;
    }

    const QList<PictureData>& index_;
    const ShapeFacts& facts_;
    QPointF pageCentre_;
    const TextAnchors* anchors_ = nullptr;
    bool placingAnchored_ = false; // the anchored shapes' own text is not looked into again
};

} // namespace

std::optional<DocumentModel> readPublisher2002(const DocumentBytes& document)
{
    if (!document.compound)
        return std::nullopt;
    const CompoundFileReader& compound = *document.compound;
    const QByteArray& c = document.contents;
    const auto chunks = readChunkDirectory(c);
    if (!chunks)
        return std::nullopt;
    const auto layout = readPageLayout(c, *chunks);
    if (!layout)
        return std::nullopt;
    const ShapeFacts facts = readShapeFacts(c, *chunks, compound.stream(QStringLiteral("Quill/QuillSub/CONTENTS")));

    // The drawings, in order, and the pictures they name.
    const QByteArray escher = compound.stream(QStringLiteral("Escher/EscherStm"));
    const QList<PictureData> index = pictureIndex(escher, compound.stream(QStringLiteral("Escher/EscherDelayStm")));
    ShapePlacer placer(index, facts, layout->pageInches);

    // Every drawn shape first: a shape anchored in text lies on no page, and
    // its drawing may come after the page that shows it.
    QList<DrawnShape> drawnOnPages, inScratchArea;
    QHash<quint32, DrawnShape> onNoPage;
    bool anyDrawing = false;
    forEachDrawingRecord(escher, 0, escher.size(), [&](const DrawingRecord& top) {
        if (top.type != drawing_record::drawing)
            return;
        forEachDrawingRecord(escher, top.contents, top.contents + top.length, [&](const DrawingRecord& r) {
            if (r.type != drawing_record::group)
                return;
            anyDrawing = true;
            for (DrawnShape& s : drawnShapes(escher, r)) {
                if (!s.hasSeqNum)
                    continue; // the patriarch
                if (layout->pagesOfShape.contains(s.seqNum))
                    drawnOnPages.append(std::move(s));
                else if (layout->inScratchArea.contains(s.seqNum))
                    inScratchArea.append(std::move(s));
                else
                    onNoPage.insert(s.seqNum, std::move(s));
            }
        });
    });
    QSet<quint32> shown;
    for (auto page = layout->pagesOfShape.cbegin(); page != layout->pagesOfShape.cend(); ++page)
        shown.insert(page.key());
    const TextAnchors anchors(facts.text, std::move(onNoPage), shown);
    placer.setAnchors(&anchors);

    // Each page's background picture, shapes from its master, then its own.
    QList<QList<ShapeModel>> backgroundPart(layout->pageCount), masterPart(layout->pageCount),
        ownPart(layout->pageCount);
    QList<std::optional<quint32>> backgroundColour(layout->pageCount);
    for (const DrawnShape& s : drawnOnPages) {
        for (qsizetype page : layout->pagesOfShape.value(s.seqNum)) {
            if (!layout->asBackground.contains(s.seqNum)) {
                placer.place(s, layout->fromMaster.contains(s.seqNum) ? masterPart[page] : ownPart[page]);
                continue;
            }
            QList<ShapeModel> drawn;
            placer.place(s, drawn);
            for (ShapeModel& shape : drawn)
                if (shape.picture) {
                    shape.picture->role = PictureRole::PageBackground;
                    backgroundPart[page].append(shape);
                } else if (shape.solidFill) {
                    backgroundColour[page] = shape.solidFill; // a background of one colour: no picture
                }
        }
    }
    // Drawings that cannot be read leave the document to the careful path.
    if (!anyDrawing && layout->pageCount > 0 && !escher.isEmpty())
        return std::nullopt;
    DocumentModel model;
    for (qsizetype page = 0; page < layout->pageCount; ++page)
        model.pages.append(
            PageModel{backgroundPart.at(page) + masterPart.at(page) + ownPart.at(page), backgroundColour.at(page)});
    for (const DrawnShape& s : inScratchArea)
        placer.place(s, model.scratchArea);
    for (ShapeModel& shape : model.scratchArea) {
        if (shape.picture)
            shape.picture->scratchArea = true;
        for (PictureData& picture : shape.inlinePictures)
            picture.scratchArea = true;
    }
    findBackdrops(model);
    return model;
}

} // namespace glintmark::format
