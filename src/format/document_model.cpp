#include "document_model.h"

#include <QString>
#include <algorithm>

namespace glintmark::format {

// Counts a shape's own picture and those inside its text. The document reader compares this total
// with the drawing store's to choose between two readings.
int DocumentModel::pictureCount() const
{
    int count = 0;
    for (const PageModel& page : pages)
        for (const ShapeModel& shape : page.shapes)
            count += (shape.picture ? 1 : 0) + int(shape.inlinePictures.size());
    return count;
}

// The length is passed in because some prefixes hold zero bytes, where strlen would stop. The size
// test comes first so that memcmp stays inside the bytes.
static bool startsWith(const QByteArray& bytes, const char* prefix, int length)
{
    return bytes.size() >= length && memcmp(bytes.constData(), prefix, size_t(length)) == 0;
}

PictureKind sniffPictureKind(const QByteArray& bytes, PictureKind declared)
{
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n", 8))
        return PictureKind::Png;
    if (startsWith(bytes, "\xFF\xD8\xFF", 3))
        return PictureKind::Jpeg;
    if (startsWith(bytes, "GIF87a", 6) || startsWith(bytes, "GIF89a", 6))
        return PictureKind::Gif;
    // Two letters alone are weak evidence, so the 14 bytes of a bitmap file header must be there
    // too.
    if (startsWith(bytes, "BM", 2) && bytes.size() >= 14)
        return PictureKind::Bmp;
    if (startsWith(bytes, "II*\0", 4) || startsWith(bytes, "MM\0*", 4))
        return PictureKind::Tiff;
    if (startsWith(bytes, "\xD7\xCD\xC6\x9A", 4))
        return PictureKind::Wmf; // placeable header
    if (bytes.size() >= 44 && startsWith(bytes, "\x01\0\0\0", 4) && memcmp(bytes.constData() + 40, " EMF", 4) == 0)
        return PictureKind::Emf;
    // A metafile without the placeable header: type 1 or 2, then a header size of 9 words, which
    // is the 18 bytes required.
    if (bytes.size() >= 18 && (startsWith(bytes, "\x01\0\x09\0", 4) || startsWith(bytes, "\x02\0\x09\0", 4)))
        return PictureKind::Wmf;
    if (bytes.size() >= 40 && startsWith(bytes, "\x28\0\0\0", 4))
        return PictureKind::Dib; // a bitmap info header without a file header
    return declared;
}

PictureKind kindFromMimeType(const QString& mimeType)
{
    // Lower case first, so that "Image/PNG" matches too; a type not listed gives Unknown.
    const QString m = mimeType.toLower();
    if (m == QLatin1String("image/png"))
        return PictureKind::Png;
    if (m == QLatin1String("image/jpeg") || m == QLatin1String("image/jpg"))
        return PictureKind::Jpeg;
    if (m == QLatin1String("image/gif"))
        return PictureKind::Gif;
    if (m == QLatin1String("image/bmp"))
        return PictureKind::Bmp;
    if (m == QLatin1String("image/tiff"))
        return PictureKind::Tiff;
    if (m == QLatin1String("image/wmf") || m == QLatin1String("image/x-wmf"))
        return PictureKind::Wmf;
    if (m == QLatin1String("image/emf") || m == QLatin1String("image/x-emf"))
        return PictureKind::Emf;
    if (m == QLatin1String("image/pict"))
        return PictureKind::Pict;
    return PictureKind::Unknown;
}

const char* kindName(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Png: return "PNG";
    case PictureKind::Jpeg: return "JPEG";
    case PictureKind::Gif: return "GIF";
    case PictureKind::Bmp: return "BMP";
    case PictureKind::Dib: return "DIB";
    case PictureKind::Tiff: return "TIFF";
    case PictureKind::Wmf: return "WMF";
    case PictureKind::Emf: return "EMF";
    case PictureKind::Pict: return "PICT";
    case PictureKind::BorderArt: return "border art";
    case PictureKind::Unknown: break;
    }
    return "unknown";
}

void findBackdrops(DocumentModel& model)
{
    struct Fill {
        QRectF area;
        quint32 colour;
    };
    for (PageModel& page : model.pages) {
        QList<Fill> fills;
        // The nearest fills below it; past this many a page of countless
        // shapes would cost time out of all measure, and the page's own
        // colour stands.
        constexpr qsizetype lookedBack = 4096;
        auto beneath = [&](QPointF centre) -> std::optional<quint32> {
            const qsizetype from = std::max<qsizetype>(0, fills.size() - lookedBack);
            for (qsizetype i = fills.size() - 1; i >= from; --i)
                if (fills.at(i).area.contains(centre))
                    return fills.at(i).colour;
            return page.backgroundColour;
        };
        for (ShapeModel& shape : page.shapes) {
            if (shape.solidFill && shape.pageInches.isValid())
                fills.append({shape.pageInches, *shape.solidFill});
            const QPointF shapeCentre = shape.pageInches.center();
            if (shape.picture)
                shape.picture->backdrop
                    = beneath(shape.picture->pageInches.isValid() ? shape.picture->pageInches.center() : shapeCentre);
            // A picture in the text lies where its text box is: on what that box lies on.
            for (PictureData& picture : shape.inlinePictures)
                picture.backdrop = beneath(shapeCentre);
        }
    }
}

} // namespace glintmark::format
