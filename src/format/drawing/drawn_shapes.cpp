#include "drawn_shapes.h"

#include "drawing_constants.h"
#include "format/container/byte_view.h"

#include <algorithm>

namespace glintmark::format {

namespace {

using namespace drawing_property;

// A line is drawn when its flags say so (and do not say "use the line
// flag" without it): border art takes its width so.
bool lineDrawn(std::optional<quint32> flags)
{
    return flags && !((*flags & line_flag::useLine) && !(*flags & line_flag::line));
}

// A boolean of the drawing format's flag sets, said in so many words: set,
// with its "use" bit set too.
bool said(std::optional<quint32> flags, quint32 bit, quint32 useBit)
{
    return flags && (*flags & useBit) && (*flags & bit);
}

// A frame's line round its picture only when its flags say "drawn" in so
// many words: Publisher's pictures carry lines per side whose flags say
// nothing either way (0x200020), and their pages show no line there.
bool lineSaidDrawn(std::optional<quint32> flags)
{
    return said(flags, line_flag::line, line_flag::useLine);
}

bool insetLine(std::optional<quint32> flags)
{
    return said(flags, line_flag::insetPen, line_flag::useInsetPen);
}

// The frame's one line, all round: its colour, width, dashes and compound
// style. Without a colour of its own the line is drawn per side (below).
void readLine(const QByteArray& d, const DrawingRecord& part, DrawnShape& shape)
{
    auto option = [&](quint16 id) { return drawingOption(d, part, id); };
    const auto flags = option(lineFlags);
    const auto colour = option(lineColor);
    if (!lineSaidDrawn(flags) || !colour)
        return;
    LineReference line;
    line.color = *colour;
    line.widthEmu = option(lineWidth).value_or(defaultLineWidthEmu);
    line.dashing = int(option(lineDashing).value_or(0));
    line.compound = int(option(lineCompound).value_or(0));
    line.inset = insetLine(flags);
    for (auto& side : shape.lines)
        side = line;
}

// Publisher's lines per side, among the tertiary options.
void readSideLines(const QByteArray& d, const DrawingRecord& part, DrawnShape& shape)
{
    auto option = [&](quint16 id) { return drawingOption(d, part, id); };
    if (shape.lines[0] || !lineSaidDrawn(option(lineFlags)))
        return;
    // Stored left, top, right, bottom: the order the shape keeps them in.
    for (int side = 0; side < 4; ++side) {
        const quint16 colourId = quint16(leftLineColor + side * sideLineStep);
        const auto colour = option(colourId);
        const auto flags = option(quint16(colourId + sideLineFlags));
        if (!colour || !lineSaidDrawn(flags))
            continue;
        LineReference line;
        line.color = *colour;
        line.widthEmu = option(quint16(colourId + sideLineWidth)).value_or(defaultLineWidthEmu);
        line.inset = insetLine(flags);
        shape.lines[side] = line;
    }
}

// The frame's shadow, when its flags say it has one.
void readShadow(const QByteArray& d, const DrawingRecord& part, DrawnShape& shape)
{
    auto option = [&](quint16 id) { return drawingOption(d, part, id); };
    if (!said(option(shadowFlags), shadow_flag::shadow, shadow_flag::useShadow))
        return;
    ShadowReference shadow;
    shadow.color = option(shadowColor).value_or(shadow.color);
    shadow.opacity = std::clamp(qint32(option(shadowOpacity).value_or(65536)) / 65536.0, 0.0, 1.0);
    shadow.offsetXEmu = qint32(option(shadowOffsetX).value_or(defaultShadowOffsetEmu));
    shadow.offsetYEmu = qint32(option(shadowOffsetY).value_or(defaultShadowOffsetEmu));
    shape.shadow = shadow;
}

// What the frame does to its picture's look. The settings are spread over
// the options and the tertiary options; each is taken where it is found.
void readAppearance(const QByteArray& d, const DrawingRecord& part, DrawnShape& shape)
{
    auto option = [&](quint16 id) { return drawingOption(d, part, id); };
    PictureAppearance& look = shape.appearance;
    if (const auto degrees = option(rotation))
        look.rotationDegrees = qint32(*degrees) / 65536.0;
    if (const auto colour = option(pictureRecolor))
        shape.recolorReference = colour;
    if (const auto colour = option(pictureTransparent))
        shape.transparentReference = colour;
    // Brightness runs over ±32768, half the grey range each way.
    if (const auto brightness = option(pictureBrightness))
        look.brightness = std::clamp(qint32(*brightness) / 32768.0, -1.0, 1.0);
    if (const auto contrast = option(pictureContrast); contrast && qint32(*contrast) >= 0)
        look.contrast = qint32(*contrast) / 65536.0;
    if (const auto flags = option(pictureFlags)) {
        look.greyscale = said(flags, picture_flag::greyscale, picture_flag::useGreyscale);
        look.blackAndWhite = said(flags, picture_flag::blackAndWhite, picture_flag::useBlackAndWhite);
    }
    readLine(d, part, shape);
    readShadow(d, part, shape);
}

// A UTF-16 text of a complex property, without its closing NUL.
QString complexText(const QByteArray& d, const DrawingRecord& part, quint16 id)
{
    const auto bytes = drawingComplexOption(d, part, id);
    if (!bytes || bytes->size() < 2)
        return {};
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes->constData()), bytes->size() / 2);
    if (const qsizetype end = text.indexOf(QChar(0)); end >= 0)
        text.truncate(end);
    return text;
}

// Each of a shape's option records may say some of it (the tertiary one
// none): what one says is kept, what it does not say leaves what another said.
void readNaming(const QByteArray& d, const DrawingRecord& part, PictureNaming& naming)
{
    if (const QString name = complexText(d, part, pictureName); !name.isEmpty())
        naming.insertedName = name;
    if (const auto flags = drawingOption(d, part, pictureNameFlags)) {
        naming.fromWeb = (*flags & picture_name_flag::kindMask) == picture_name_flag::address;
        naming.linked = *flags & picture_name_flag::linkToFile;
    }
    naming.fromWeb = naming.fromWeb || naming.insertedName.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || naming.insertedName.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (const QString alt = complexText(d, part, shapeAltText); !alt.isEmpty())
        naming.altText = alt;
    if (const QString name = complexText(d, part, shapeName); !name.isEmpty())
        naming.shapeName = name;
}

void readOptions(const QByteArray& d, const DrawingRecord& part, DrawnShape& shape)
{
    auto option = [&](quint16 id) { return drawingOption(d, part, id); };
    shape.pib = option(picture);
    shape.hasText = option(textId).has_value();
    const quint32 fill = option(fillType).value_or(0);
    if (fill == fill_type::texture || fill == fill_type::picture) {
        shape.fillPib = option(fillPicture);
        shape.fillTiled = fill == fill_type::texture;
    }
    const auto fillSaid = option(fillFlags);
    const bool unfilled = fillSaid && (*fillSaid & fill_flag::useFilled) && !(*fillSaid & fill_flag::filled);
    if (fill == fill_type::solid && !unfilled)
        if (const auto colour = option(fillColor))
            shape.fillColourReference = colour;
    if (lineDrawn(option(lineFlags)))
        shape.lineWidthEmu = option(lineWidth).value_or(defaultLineWidthEmu);
    // Crop from each side: signed 16.16 fractions of the picture.
    auto fraction = [&](quint16 id) { return qint32(option(id).value_or(0)) / 65536.0; };
    shape.crop
        = QMarginsF(fraction(cropFromLeft), fraction(cropFromTop), fraction(cropFromRight), fraction(cropFromBottom));
    readAppearance(d, part, shape);
    readNaming(d, part, shape.naming);
}

void readPart(const QByteArray& d, const DrawingRecord& part, DrawnShape& shape)
{
    const ByteView view{d};
    const qsizetype p = part.contents;
    switch (part.type) {
    case drawing_record::shapeHeader:
        if (part.length >= 8) {
            const quint32 flags = view.u32(p + 4);
            shape.isGroup = flags & shapeIsGroupFlag;
            shape.appearance.flipHorizontal = flags & shapeFlipHorizontalFlag;
            shape.appearance.flipVertical = flags & shapeFlipVerticalFlag;
        }
        break;
    case drawing_record::options: readOptions(d, part, shape); break;
    case drawing_record::tertiaryOptions:
        readAppearance(d, part, shape);
        readSideLines(d, part, shape);
        break;
    case drawing_record::clientAnchor: {
        const auto xs = drawingRecordValue(d, part, anchorLeft, 4, 4),
                   ys = drawingRecordValue(d, part, anchorTop, 4, 4);
        const auto xe = drawingRecordValue(d, part, anchorRight, 4, 4),
                   ye = drawingRecordValue(d, part, anchorBottom, 4, 4);
        if (xs && ys && xe && ye)
            shape.anchor = QRectF(QPointF(qint32(*xs) / emuPerInch, qint32(*ys) / emuPerInch),
                                  QPointF(qint32(*xe) / emuPerInch, qint32(*ye) / emuPerInch));
        break;
    }
    case drawing_record::childAnchor:
        if (part.length >= 16) {
            shape.anchor = QRectF(QPointF(view.s32(p), view.s32(p + 4)), QPointF(view.s32(p + 8), view.s32(p + 12)));
            shape.childAnchor = true;
        }
        break;
    case drawing_record::groupCoordinates:
        if (part.length >= 16)
            shape.groupCoordinates
                = QRectF(QPointF(view.s32(p), view.s32(p + 4)), QPointF(view.s32(p + 8), view.s32(p + 12)));
        break;
    case drawing_record::clientData: {
        const auto seq = drawingRecordValue(d, part, shapeSequence, 4, int((part.length - 4) / 6));
        shape.hasSeqNum = seq.has_value();
        shape.seqNum = seq.value_or(0);
        break;
    }
    default: break;
    }
}

DrawnShape nestedGroup(const QByteArray& d, const DrawingRecord& r, int depth)
{
    DrawnShape nested;
    nested.isGroup = true;
    nested.children = drawnShapes(d, r, depth + 1);
    // The nested group's own record (its first shape) names it.
    if (!nested.children.isEmpty() && nested.children.first().isGroup && nested.children.first().children.isEmpty()) {
        const DrawnShape leader = nested.children.takeFirst();
        nested.seqNum = leader.seqNum;
        nested.hasSeqNum = leader.hasSeqNum;
        nested.anchor = leader.anchor;
        nested.childAnchor = leader.childAnchor;
        nested.groupCoordinates = leader.groupCoordinates;
        // The group's own flips and turn, which its members take on.
        nested.appearance.flipHorizontal = leader.appearance.flipHorizontal;
        nested.appearance.flipVertical = leader.appearance.flipVertical;
        nested.appearance.rotationDegrees = leader.appearance.rotationDegrees;
    }
    return nested;
}

} // namespace

QList<DrawnShape> drawnShapes(const QByteArray& d, const DrawingRecord& container, int depth)
{
    QList<DrawnShape> shapes;
    if (depth > maxGroupDepth)
        return shapes;
    forEachDrawingRecord(d, container.contents, container.contents + container.length, [&](const DrawingRecord& r) {
        if (r.type == drawing_record::group) {
            shapes.append(nestedGroup(d, r, depth));
            return;
        }
        if (r.type != drawing_record::shape)
            return;
        DrawnShape shape;
        forEachDrawingRecord(d, r.contents, r.contents + r.length,
                             [&](const DrawingRecord& part) { readPart(d, part, shape); });
        shapes.append(shape);
    });
    return shapes;
}

std::optional<PictureData> indexedPicture(const QList<PictureData>& index, std::optional<quint32> pib)
{
    if (!pib || *pib < 1 || *pib > quint32(index.size()) || index.at(int(*pib - 1)).bytes.isEmpty())
        return std::nullopt;
    return index.at(int(*pib - 1));
}

} // namespace glintmark::format
