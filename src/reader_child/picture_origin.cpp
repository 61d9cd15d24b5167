#include "picture_origin.h"

#include "platform/sha256.h"

#include "format/recovery/salvage.h"
#include "protocol/reader_protocol.h"
#include "render/original_file.h"
#include "render/wmf_player.h"

#include <QBuffer>
#include <QImageReader>

namespace glintmark::reader {

using namespace glintmark::format;
using namespace glintmark::render;
using namespace glintmark::protocol;

using namespace protocol;

namespace {

const char* roleName(PictureRole role)
{
    switch (role) {
    case PictureRole::Frame: return "picture frame";
    case PictureRole::EmbeddedObject: return "embedded object";
    case PictureRole::Fill: return "picture fill";
    case PictureRole::PageBackground: return "page background";
    case PictureRole::Border: return "border";
    case PictureRole::Recovered: return "recovered";
    }
    // Reached only by a value outside the enumeration; leaving out a default lets compilers warn
    // when a new role has no name here.
    return "picture frame";
}

// How the frame draws its picture, as text: two placements that draw the
// same stored picture the same way give the same text.
QString lookOf(const PictureData& picture)
{
    const PictureAppearance& a = picture.appearance;
    const QMarginsF& c = picture.crop;
    QString look = QStringLiteral("%1x%2").arg(picture.frameInches.width()).arg(picture.frameInches.height());
    if (!c.isNull())
        look += QStringLiteral(" crop %1 %2 %3 %4").arg(c.left()).arg(c.top()).arg(c.right()).arg(c.bottom());
    // An unset colour is written as -1. Greyscale and black-and-white share one number: 1 for the
    // first, 2 for the second, 3 for both.
    if (a.changesPixels())
        look += QStringLiteral(" look %1 %2 %3 %4 %5 %6 %7 %8")
                    .arg(a.recolor ? qint64(*a.recolor) : -1)
                    .arg(a.transparentColor ? qint64(*a.transparentColor) : -1)
                    .arg(a.brightness)
                    .arg(a.contrast)
                    .arg(int(a.greyscale) | int(a.blackAndWhite) << 1)
                    .arg(int(a.flipHorizontal))
                    .arg(int(a.flipVertical))
                    .arg(a.rotationDegrees);
    for (const auto& line : a.lines) {
        if (!a.hasLine())
            break;
        // A missing line still writes a word, so that a line on the first side only and one on the
        // second side only give different texts. With no line at all the loop stops at once and
        // adds nothing.
        if (line)
            look += QStringLiteral(" line %1 %2 %3 %4 %5")
                        .arg(qint64(line->color))
                        .arg(line->widthPoints)
                        .arg(line->dashing)
                        .arg(line->compound)
                        .arg(int(line->inset));
        else
            look += QStringLiteral(" no-line");
    }
    if (a.shadow)
        look += QStringLiteral(" shadow %1 %2 %3")
                    .arg(qint64(a.shadow->color))
                    .arg(a.shadow->offsetXPoints)
                    .arg(a.shadow->offsetYPoints);
    return look;
}

} // namespace

QByteArray StoredDigests::of(const QByteArray& bytes)
{
    const QPair<const char*, qsizetype> key(bytes.constData(), bytes.size());
    if (const auto found = byStorage_.constFind(key); found != byStorage_.constEnd())
        return found->digest;
    QByteArray digest = sha256Of(bytes);
    byStorage_.insert(key, {bytes, digest});
    return digest;
}

PictureOrigin pictureOrigin(const PictureData& picture, quint8 details, StoredDigests& digests)
{
    PictureOrigin origin;
    origin.storedFormat = QString::fromLatin1(kindName(picture.kind));
    origin.role = QString::fromLatin1(roleName(picture.role));
    origin.look = lookOf(picture);
    origin.crop = picture.crop;
    origin.insertedName = picture.naming.insertedName;
    origin.insertedFromWeb = picture.naming.fromWeb;
    origin.linked = picture.naming.linked;
    origin.altText = picture.naming.altText;
    origin.shapeName = picture.naming.shapeName;
    origin.linkedFile = picture.naming.linkedFile;
    origin.backdrop = picture.backdrop;
    origin.scratchArea = picture.scratchArea;
    constexpr double pointsPerInch = 72;
    const QRectF& r = picture.pageInches;
    origin.pagePoints
        = QRectF(r.x() * pointsPerInch, r.y() * pointsPerInch, r.width() * pointsPerInch, r.height() * pointsPerInch);
    if (const auto file = originalFile(picture)) {
        origin.originalExtension = file->extension;
        if (details & open_detail::storedFile)
            origin.original = file->bytes;
    }
    if (details & open_detail::storedDigest)
        origin.storedDigest = digests.of(picture.bytes);
    return origin;
}

std::optional<QSize> storedFileCheck(const PictureData& picture)
{
    if (!originalFile(picture))
        return std::nullopt;
    switch (picture.kind) {
    case PictureKind::Wmf:
        // An empty size still means the check passed; only nullopt sends the picture to the
        // decoder.
        if (inspectWmf(picture.bytes).valid)
            return QSize();
        return std::nullopt;
    case PictureKind::Emf:
        // Data shorter than 88 bytes fails before its signature at bytes 40 to 43 is looked at.
        if (picture.bytes.size() >= 88 && picture.bytes.mid(40, 4) == " EMF")
            return QSize();
        return std::nullopt;
    case PictureKind::Jpeg:
    case PictureKind::Png:
        // The size read further down comes from the header, which would not show that the rest of
        // the file is cut short.
        if (!storedPictureIsWhole(picture))
            return std::nullopt;
        break;
    case PictureKind::Dib:
    case PictureKind::Bmp:
    case PictureKind::Gif:
    case PictureKind::Tiff: break;
    default: return std::nullopt;
    }
    QBuffer buffer;
    // A Dib is read through the file made for it, since its stored bytes lack a file header. The
    // dereference relies on the test at the top of the function.
    const QByteArray file = picture.kind == PictureKind::Dib ? originalFile(picture)->bytes : picture.bytes;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // An empty size must not get out from here, as callers would take it for a metafile's answer.
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

} // namespace glintmark::reader
