#pragma once
// The clipboard a run copies shapes to and the picture writer reads from.

#include "run_error.h"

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
};

// What a clipboard can hold: a bitmap, a vector picture (metafile), text, or
// nothing.
struct ClipboardContent {
    enum class Kind { Empty, Bitmap, Metafile, Text };
    Kind kind = Kind::Empty;
    QImage bitmap;
    QPicture metafile;
    QString text;
    PictureOrigin origin; // for a picture the built-in reader copied

    static ClipboardContent ofBitmap(QImage image);
    static ClipboardContent ofMetafile(QPicture picture);
    static ClipboardContent ofText(QString text);
    bool isPicture() const { return kind == Kind::Bitmap || kind == Kind::Metafile; }
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The picture on the clipboard (format 0 lets the clipboard choose), an
    // empty optional when it holds no picture, error 521 when it is busy.
    virtual Result<std::optional<ClipboardContent>> picture(int format) = 0;
    virtual Status clear() = 0;
    virtual Status put(ClipboardContent content) = 0;
};

// A clipboard private to this process: a run never touches the user's own.
class PrivateClipboard final : public Clipboard {
public:
    Result<std::optional<ClipboardContent>> picture(int format) override;
    Status clear() override;
    Status put(ClipboardContent content) override;

private:
    ClipboardContent content_;
};

} // namespace glintmark
