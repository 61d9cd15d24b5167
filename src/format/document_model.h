#pragma once
// What the built-in reader keeps of a document: pages of shapes in document
// order, each with its picture (if any), whether it has a text frame, and the
// pictures that sit inside its text.

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace glintmark::format {

// BorderArt is this program's own: a bordered shape's tiles (see border_art.h).
enum class PictureKind { Png, Jpeg, Gif, Bmp, Dib, Tiff, Wmf, Emf, Pict, BorderArt, Unknown };

// A line the frame draws along one side of its picture.
struct FrameLine {
    quint32 color = 0xFF000000; // 0xAARRGGBB
    double widthPoints = 0.75;
    int dashing = 0;    // the drawing format's dash style: 0 solid, 1 dash, 2 dot, 3 dash-dot, ...
    int compound = 0;   // 0 simple, 1 double, 2 thick-thin, 3 thin-thick, 4 triple
    bool inset = false; // wholly inside the frame; otherwise centred on its edge
    friend bool operator==(const FrameLine&, const FrameLine&) = default;
};

// A frame's shadow: its outline again, offset, in a colour of its own.
struct FrameShadow {
    quint32 color = 0xFF808080; // 0xAARRGGBB, the opacity in the alpha
    double offsetXPoints = 2;   // right of the frame
    double offsetYPoints = 2;   // below it
    friend bool operator==(const FrameShadow&, const FrameShadow&) = default;
};

// How a frame changes the look of its picture without changing the picture:
// Publisher's Copy gives the picture as the page shows it, with these
// applied (after the crop) in the order they are listed.
struct PictureAppearance {
    // Colours as 0xAARRGGBB, the layout Qt's QRgb uses (this library stays free of QtGui).
    std::optional<quint32> recolor; // grey levels run from this colour (black) to white
    bool greyscale = false;
    bool blackAndWhite = false;
    double brightness = 0; // -1 (black) .. 1 (white); 0 leaves it
    double contrast = 1;   // a factor around mid-grey; 1 leaves it
    // Pixels of this colour (in the stored picture) are not shown.
    std::optional<quint32> transparentColor;
    bool flipHorizontal = false;
    bool flipVertical = false;
    double rotationDegrees = 0; // clockwise, about the frame's centre
    // Around the picture, before it turns: the frame's line on each side
    // (left, top, right, bottom; the same on all four unless the document
    // draws them per side), and its shadow. The output grows by what lies
    // outside the frame.
    std::optional<FrameLine> lines[4];
    std::optional<FrameShadow> shadow;

    bool hasLine() const { return lines[0] || lines[1] || lines[2] || lines[3]; }
    bool changesPixels() const
    {
        return recolor || greyscale || blackAndWhite || brightness != 0 || contrast != 1 || transparentColor
            || flipHorizontal || flipVertical || rotationDegrees != 0 || hasLine() || shadow;
    }
    friend bool operator==(const PictureAppearance&, const PictureAppearance&) = default;
};

// What placed a picture on its page.
// Recovered: found in the bytes of a document whose structure cannot be read.
enum class PictureRole { Frame, EmbeddedObject, Fill, PageBackground, Border, Recovered };

// What a document says of a picture beyond its bytes.
struct PictureNaming {
    QString insertedName; // the file name or address it was inserted from, as stored
    bool fromWeb = false; // inserted from an address on the web
    bool linked = false;  // the document links to the file instead of holding it
    QString altText;      // the alternative text the author typed
    QString shapeName;    // the name the author gave the shape
    QString linkedFile;   // for a linked picture: the file its bytes were read from, beside the document
    bool operator==(const PictureNaming&) const = default;
};

struct PictureData {
    PictureData() = default;
    PictureData(PictureKind kind, QByteArray bytes, QSizeF frameInches = {})
        : kind(kind), bytes(std::move(bytes)), frameInches(frameInches)
    {
    }

    PictureKind kind = PictureKind::Unknown;
    QByteArray bytes;
    QSizeF frameInches; // the size the picture is placed at; empty when unknown
    // How much of each side is cropped away, as fractions of the picture
    // (left, top, right, bottom); the placed frame shows what is left. A
    // negative side is a frame larger than its picture: blank space there.
    QMarginsF crop;
    PictureAppearance appearance;
    PictureRole role = PictureRole::Frame;
    // A picture fill laid side by side over its shape (a texture) rather than
    // stretched to it.
    bool tiled = false;
    PictureNaming naming;
    // Where its frame sits, in inches from the page's top left corner (before
    // any rotation); empty when the document does not say.
    QRectF pageInches;
    // The colour the page shows beneath it (0xFFRRGGBB): the fill of the
    // shape it lies on, or the page's background; none when the document
    // does not say.
    std::optional<quint32> backdrop;
    // Left in the scratch area, off every page.
    bool scratchArea = false;
};

struct ShapeModel {
    std::optional<PictureData> picture;
    bool hasTextFrame = false;
    QString text;
    QList<PictureData> inlinePictures;
    // Where the shape sits (inches from the page's top left), and the one
    // colour it is filled with (0xFFRRGGBB); each empty when the document
    // does not say.
    QRectF pageInches;
    std::optional<quint32> solidFill;
};

struct PageModel {
    QList<ShapeModel> shapes;
    std::optional<quint32> backgroundColour; // 0xFFRRGGBB, a page background of one colour
};

struct DocumentModel {
    QList<PageModel> pages;
    // Not empty when the document is damaged or cut short: what is wrong, in
    // words a user understands. The pages then hold what could be read.
    QString damage;
    // Shapes left in the scratch area, off every page: no page shows them.
    QList<ShapeModel> scratchArea;
    int pictureCount() const;
};

// Gives each picture the colour the page shows beneath it: the last shape
// before it (or the frame itself) filled with one colour that covers its
// centre, else the page's background colour.
void findBackdrops(DocumentModel& model);

// Past this many shapes in all (master-page shapes count once per page) a
// document's structures are not believable: the readers stop rather than
// spend the time and memory.
constexpr qsizetype maxShapesPerDocument = 1'000'000;

// The kind a picture's own bytes announce; the declared kind is a fallback
// only, since documents are known to mislabel pictures.
PictureKind sniffPictureKind(const QByteArray& bytes, PictureKind declared = PictureKind::Unknown);
PictureKind kindFromMimeType(const QString& mimeType);
const char* kindName(PictureKind kind);

} // namespace glintmark::format
