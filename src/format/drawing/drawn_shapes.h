#pragma once
// The shapes of one drawing as the drawing store nests them: each shape's
// picture index, fill, line, placement and crop, with a group's members
// inside it. The one walk of shape records that every reader of the
// drawing store shares.

#include "drawing_records.h"
#include "format/document_model.h"

#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace glintmark::format {

// A frame's line and shadow as the drawing store keeps them, colours still
// references.
struct LineReference {
    quint32 color = 0;
    quint32 widthEmu = 9525;
    int dashing = 0;
    int compound = 0;
    bool inset = false;
};
struct ShadowReference {
    quint32 color = 0x808080;
    double opacity = 1;
    qint32 offsetXEmu = 25400;
    qint32 offsetYEmu = 25400;
};

struct DrawnShape {
    quint32 seqNum = 0; // the shape's chunk in the Contents stream
    bool hasSeqNum = false;
    std::optional<quint32> pib;
    std::optional<quint32> fillPib; // a shape filled with a picture (not a pattern)
    bool fillTiled = false;         // that picture laid side by side, not stretched
    // A shape filled with one colour that the document names (a reference,
    // as lines' colours are); none when it is not filled or says no colour.
    std::optional<quint32> fillColourReference;
    bool hasText = false;
    quint32 lineWidthEmu = 0; // no line drawn; border art takes the line's width
    QList<DrawnShape> children;
    bool isGroup = false;
    // Where it is placed: inches from the page's top left for a page's
    // shape, group units for a group's child.
    QRectF anchor;
    bool childAnchor = false;
    QRectF groupCoordinates; // for a group's own record: the units its children are placed in
    QMarginsF crop;
    // The frame's settings for its picture; colours still as references
    // (a colour scheme entry is resolved by the document's reader).
    PictureAppearance appearance;
    std::optional<quint32> recolorReference, transparentReference;
    std::optional<LineReference> lines[4]; // left, top, right, bottom
    std::optional<ShadowReference> shadow;
    // What the author's document says of its picture: the name of the file
    // or address it was inserted from, whether from the web or only linked,
    // the alternative text, the shape's own name.
    PictureNaming naming;
};

// The shapes within a drawing or group record, in order; a nested group is
// one shape whose children are its members (its own record, the first
// shape of the group, gives it its sequence number and placement).
QList<DrawnShape> drawnShapes(const QByteArray& escher, const DrawingRecord& container, int depth = 0);

// The picture a 1-based picture index names, when the index holds one.
std::optional<PictureData> indexedPicture(const QList<PictureData>& index, std::optional<quint32> pib);

} // namespace glintmark::format
