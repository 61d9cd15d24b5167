/*
 * Builds the document model from a stream of drawing calls. Shapes are appended to the last page,
 * and text and inline pictures go to that page's last shape, so the order of calls decides what
 * belongs together. A fill image arrives in two steps: setStyle stores it, and the next drawn
 * shape picks it up. Calls that come outside a page or within a master page add nothing to the
 * model. The helpers above the class methods turn librevenge properties into inches, bytes and
 * strings.
 */
#include "drawing_collector.h"

#include <QString>
#include <algorithm>

namespace glintmark::reader {

namespace {

// Points and twips are converted, so 144 points or 2880 twips give 2. A value in another unit
// comes back unchanged, and an absent property counts as 0.
double inches(const librevenge::RVNGProperty* property)
{
    if (!property)
        return 0;
    const double value = property->getDouble();
    switch (property->getUnit()) {
    case librevenge::RVNG_POINT: return value / 72.0;
    case librevenge::RVNG_TWIP: return value / 1440.0;
    default: return value;
    }
}

QByteArray binaryOf(const librevenge::RVNGPropertyList& list, const char* key)
{
    const librevenge::RVNGProperty* property = list[key];
    if (!property)
        return {};
    // Binary properties travel as base64 text.
    const librevenge::RVNGBinaryData data(property->getStr());
    if (data.empty())
        return {};
    // The bytes are copied because data, which owns the buffer, ends with this function.
    return QByteArray(reinterpret_cast<const char*>(data.getDataBuffer()), qsizetype(data.size()));
}

QString stringOf(const librevenge::RVNGPropertyList& list, const char* key)
{
    const librevenge::RVNGProperty* property = list[key];
    return property ? QString::fromUtf8(property->getStr().cstr()) : QString();
}

} // namespace

// A stated width and height win; otherwise the size is that of the box around the points. Points
// (1,1), (3,1) and (3,2) in inches give 2 by 1.
QSizeF frameSizeInches(const librevenge::RVNGPropertyList& properties)
{
    if (properties["svg:width"] && properties["svg:height"])
        return {inches(properties["svg:width"]), inches(properties["svg:height"])};
    const librevenge::RVNGPropertyListVector* points = properties.child("svg:points");
    if (!points || points->count() == 0)
        return {};
    // The limits start inside out, so the first usable point replaces all four.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (unsigned long i = 0; i < points->count(); ++i) {
        const librevenge::RVNGPropertyList& point = (*points)[i];
        if (!point["svg:x"] || !point["svg:y"])
            continue;
        const double x = inches(point["svg:x"]);
        const double y = inches(point["svg:y"]);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // Still inside out means no point had both coordinates, and the result is an invalid QSizeF,
    // not a size of zero.
    if (maxX < minX)
        return {};
    return {maxX - minX, maxY - minY};
}

void DrawingCollector::startPage(const librevenge::RVNGPropertyList&)
{
    if (masterDepth_ > 0)
        return;
    document_.pages.append(PageModel());
    inPage_ = true;
    lastWasPlainDrawing_ = false;
}

void DrawingCollector::endPage()
{
    if (masterDepth_ > 0)
        return;
    inPage_ = false;
}

// The new style replaces the old one whole and stays in force for the shapes that follow until the
// next call.
void DrawingCollector::setStyle(const librevenge::RVNGPropertyList& style)
{
    style_ = style;
}

// Needs a page to exist, which callers ensure by checking collecting() first.
void DrawingCollector::addPicture(PictureData picture)
{
    PageModel& page = document_.pages.last();
    // Being inside a text object is not enough: the last shape must be a text frame too. After a
    // table's shape, for example, the picture becomes a shape of its own.
    if (textDepth_ > 0 && !page.shapes.isEmpty() && page.shapes.last().hasTextFrame) {
        page.shapes.last().inlinePictures.append(std::move(picture));
        return;
    }
    ShapeModel shape;
    shape.picture = std::move(picture);
    page.shapes.append(std::move(shape));
    // A text object that follows must not take this picture for its frame.
    lastWasPlainDrawing_ = false;
}

void DrawingCollector::drawShape(const librevenge::RVNGPropertyList& geometry)
{
    // Lines and boxes drawn within a table are part of its one shape. Pictures that come through
    // drawGraphicObject are still taken there.
    if (!collecting() || tableDepth_ > 0)
        return;
    const bool bitmapFill = stringOf(style_, "draw:fill") == QLatin1String("bitmap");
    const QByteArray image = bitmapFill ? binaryOf(style_, "draw:fill-image") : QByteArray();
    // Tested before the text depth, so a shape filled with a picture inside a text object still
    // gives its picture.
    if (!image.isEmpty()) {
        const PictureKind declared = kindFromMimeType(stringOf(style_, "librevenge:mime-type"));
        addPicture({sniffPictureKind(image, declared), image, frameSizeInches(geometry)});
        return;
    }
    if (textDepth_ > 0)
        return; // decoration inside a text object is part of it
    // The shape is kept even though it holds nothing yet, since a text object coming next may use
    // it as its frame.
    document_.pages.last().shapes.append(ShapeModel());
    lastWasPlainDrawing_ = true;
}

void DrawingCollector::drawGraphicObject(const librevenge::RVNGPropertyList& object)
{
    if (!collecting())
        return;
    const QByteArray image = binaryOf(object, "office:binary-data");
    if (image.isEmpty())
        return;
    const PictureKind declared = kindFromMimeType(stringOf(object, "librevenge:mime-type"));
    addPicture({sniffPictureKind(image, declared), image, frameSizeInches(object)});
}

void DrawingCollector::startTextObject(const librevenge::RVNGPropertyList&)
{
    if (!collecting())
        return;
    // The depth goes up even when nothing else is done, so that the matching end brings it back
    // down. Nested text and text in tables get no shape of their own.
    if (textDepth_++ > 0 || tableDepth_ > 0)
        return;
    PageModel& page = document_.pages.last();
    // libmspub draws a text box's frame first, then its text.
    if (!lastWasPlainDrawing_ || page.shapes.isEmpty())
        page.shapes.append(ShapeModel());
    // Two rectangles followed by a text object give two shapes, and the second one holds the text.
    page.shapes.last().hasTextFrame = true;
    lastWasPlainDrawing_ = false;
}

void DrawingCollector::endTextObject()
{
    if (!collecting())
        return;
    // An end without a start leaves the depth at 0 rather than below it, where later text would be
    // misjudged.
    textDepth_ = std::max(0, textDepth_ - 1);
}

void DrawingCollector::startTableObject(const librevenge::RVNGPropertyList&)
{
    if (!collecting())
        return;
    // Only the outermost table adds a shape; tables inside it are just counted.
    if (tableDepth_++ == 0) {
        ShapeModel table;
        // With no text frame, addPicture does not put pictures from the cells inline in the
        // table's shape.
        table.hasTextFrame = false;
        document_.pages.last().shapes.append(std::move(table));
    }
    lastWasPlainDrawing_ = false;
}

void DrawingCollector::endTableObject()
{
    if (!collecting())
        return;
    tableDepth_ = std::max(0, tableDepth_ - 1);
}

void DrawingCollector::appendText(const QString& text)
{
    // Text in table cells is dropped, as is text outside a text object.
    if (!collecting() || textDepth_ == 0 || tableDepth_ > 0 || document_.pages.last().shapes.isEmpty())
        return;
    QString& target = document_.pages.last().shapes.last().text;
    // The length is tested before adding, so the last piece may pass the limit: at 1,048,575
    // characters, a piece of 10 is still added whole.
    if (target.size() < 1 << 20) // plenty for a clipboard text; bounded for hostile input
        target += text;
}

void DrawingCollector::insertText(const librevenge::RVNGString& text)
{
    appendText(QString::fromUtf8(text.cstr()));
}

} // namespace glintmark::reader
