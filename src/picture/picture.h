#pragma once
// A picture as a shape's copy gives it: pixels or a vector drawing, with
// what the document says of it.

#include <QImage>
#include <QMarginsF>
#include <QPicture>
#include <QRectF>
#include <QString>
#include <optional>

namespace glintmark {

// What a copy tells of a picture besides how it looks. Publisher's own copy
// offers the picture's stored file too (its "PNG" and "JFIF" clipboard
// formats); the built-in reader gives that and where the picture sat.
struct PictureOrigin {
    QString storedFormat;      // the kind the document keeps ("JPEG", "PNG", "WMF", ...); empty when unknown
    QString originalExtension; // the extension of the stored file; empty when it has none of its own
    QByteArray original;       // the stored file's bytes, when they were asked for
    QByteArray storedDigest;   // SHA-256 of the stored bytes, when it was asked for
    QString look;              // how the frame draws it (crop, settings, size); empty when plainly
    QString role;              // "picture frame", "embedded object", "picture fill", "page background", "border"
    QRectF pagePoints;         // the frame on its page, in points; empty when unknown
    QMarginsF crop;            // fractions of the picture cropped away, left, top, right, bottom
    // When the picture came as its stored file only (no pixels): that file's own size.
    QSize storedSize;
    // What the document says of it: the file or address it was inserted
    // from (as stored), whether that was the web, whether the document only
    // links to it; the alternative text; the shape's own name. Empty when
    // the document says nothing.
    QString insertedName;
    bool insertedFromWeb = false;
    bool linked = false;
    QString linkedFile; // the file a linked picture was read from; empty when none was found
    QString altText;
    QString shapeName;
    // The colour the page shows beneath the picture (0xFFRRGGBB), where the
    // document says: what a format without transparency lays it on, when
    // white would hide it.
    std::optional<quint32> backdrop;
    bool scratchArea = false; // left in the scratch area, off every page

    bool operator==(const PictureOrigin&) const = default;
};

// One copied picture. A bitmap may come without pixels when only its
// stored file was asked for (origin.original, origin.storedSize).
struct Picture {
    enum class Kind { Bitmap, Metafile };
    Kind kind = Kind::Bitmap;
    QImage bitmap;
    QPicture metafile;
    PictureOrigin origin;

    static Picture ofBitmap(QImage image, PictureOrigin origin = {});
    static Picture ofMetafile(QPicture picture, PictureOrigin origin = {});

    // Its size as drawn; for a stored file without pixels, that file's own.
    QSize drawnSize() const;
    bool isMetafile() const { return kind == Kind::Metafile; }
};

} // namespace glintmark
