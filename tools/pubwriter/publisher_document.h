#pragma once
// A small description of a Publisher document, and the writer that turns it
// into a real .pub file in the Publisher 2002-2010 layout: the Contents
// stream with its chunk directory, the Quill text store, and the drawing
// store (Escher/EscherStm with its picture index, Escher/EscherDelayStm with
// the pictures).

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

namespace glintmark::pubwriter {

enum class PictureFormat { Png, Jpeg, Dib, Wmf, Emf, Tiff };

struct PictureDescription {
    PictureFormat format = PictureFormat::Png;
    QByteArray bytes; // PNG/JPEG/TIFF files; a DIB without file header; a WMF or EMF
};

// A frame's line: colour 0x00BBGGRR (or 0x080000NN for a scheme entry).
struct LineDescription {
    quint32 color = 0;
    double points = 0.75;
    int dashing = 0;  // the drawing format's dash style
    int compound = 0; // 0 simple, 1 double, 2 thick-thin, 3 thin-thick, 4 triple
    bool inset = false;
};

struct ShadowDescription {
    quint32 color = 0x808080; // 0x00BBGGRR
    double opacity = 1;
    double offsetXPoints = 2, offsetYPoints = 2;
};

struct ShapeDescription {
    // Plain: a rectangle with a colour fill, or filled with `picture` when it has one.
    // Table: a table whose cells' text is `text`.
    enum class Kind { Picture, TextBox, Group, Plain, Table };
    Kind kind = Kind::Picture;
    QRectF inches{1, 1, 2, 1.5}; // where it sits on the page
    PictureDescription picture;
    QString text;
    QList<ShapeDescription> children; // for groups
    // For a text box or a table: shapes anchored in its text, an object
    // character each after `text`, drawn on a page of their own that no one
    // sees (as a table pasted from another program keeps its pictures).
    QList<ShapeDescription> anchored;
    bool fillTiled = false; // a picture fill laid side by side (a texture), not stretched
    // What the document says of its picture: the file or address it was
    // inserted from, whether that was the web, whether it is only linked
    // (a linked picture given no bytes is written without them, as the
    // document keeps only the link); the alternative text; the shape's own name.
    QString insertedName;
    bool insertedFromWeb = false;
    bool linked = false;
    QString altText;
    QString shapeName;
    // Fractions of the picture cropped away: left, top, right, bottom (a
    // picture frame's picture, or a picture fill). Negative: blank space.
    double cropLeft = 0, cropTop = 0, cropRight = 0, cropBottom = 0;
    // How the frame shows its picture.
    bool flipHorizontal = false, flipVertical = false;
    double rotationDegrees = 0;              // clockwise; `inches` is the frame before it turns
    std::optional<quint32> recolor;          // a colour reference: 0x00BBGGRR, or 0x080000NN for a scheme entry
    std::optional<quint32> transparentColor; // 0x00BBGGRR
    double brightness = 0;                   // -1 .. 1
    double contrast = 1;
    // The frame's line all round, or lines per side (left, top, right,
    // bottom; kept among the tertiary options, as Publisher keeps them).
    std::optional<LineDescription> line;
    std::optional<LineDescription> sideLines[4];
    std::optional<ShadowDescription> shadow;
    // Border art: one metafile tile repeated around the frame, this many points wide.
    QByteArray borderTile;
    double borderPoints = 0;

    static ShapeDescription pictureAt(PictureDescription picture, QRectF inches);
    static ShapeDescription textBoxAt(QString text, QRectF inches);
    static ShapeDescription groupOf(QList<ShapeDescription> children);
    static ShapeDescription plainAt(QRectF inches);
    static ShapeDescription filledWith(PictureDescription picture, QRectF inches);
    static ShapeDescription tableAt(QString text, QRectF inches, QList<ShapeDescription> anchored);
};

struct PageDescription {
    PageDescription() = default;
    PageDescription(QList<ShapeDescription> shapes, std::optional<ShapeDescription> background = std::nullopt)
        : shapes(std::move(shapes)), background(std::move(background))
    {
    }

    QList<ShapeDescription> shapes;
    // The page's background: a shape drawn behind everything, not one of the page's shapes.
    std::optional<ShapeDescription> background;
};

struct DocumentDescription {
    double pageWidthInches = 8.5;
    double pageHeightInches = 11;
    QList<PageDescription> pages;
    // Shapes on the master page show on every page.
    std::optional<PageDescription> master;
    // Shapes left in the scratch area, off every page (kept, as Publisher
    // keeps them, on its own page with sequence number 0x10D).
    QList<ShapeDescription> scratchArea;
    // The colour scheme (0x00BBGGRR each) that colour references name by
    // number; written when not empty.
    QList<quint32> colourScheme;
    // A picture placed again with the same bytes is stored once and named
    // by each of its shapes, as Publisher stores a picture pasted twice.
    bool storeRepeatedPicturesOnce = false;
};

// The whole file, ready to be written.
QByteArray writePublisherDocument(const DocumentDescription& document);
// The document written as the file at `path`; the path, or empty when it
// could not be written.
QString writePublisherDocumentTo(const QString& path, const DocumentDescription& document);

} // namespace glintmark::pubwriter
