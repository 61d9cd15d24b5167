#include "picture_decoder.h"

#include "alpha_conversion.h"
#include "border_art_drawing.h"
#include "emf_player.h"
#include "frame_decoration.h"
#include "picture_appearance.h"
#include "tiff_decoder.h"
#include "wmf_player.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <cmath>

namespace glintmark::render {

using namespace glintmark::format;

namespace {

RunError invalidPicture(const QString& why)
{
    return {error_number::invalidPicture, QStringLiteral("Invalid picture: ") + why};
}

RunError tooLarge(QSize size, const ReaderLimits& limits)
{
    return {error_number::outOfMemory,
            QStringLiteral("Out of memory: a picture of %1 × %2 pixels is past the limit of %3 × %3 and %4 megapixels")
                .arg(size.width())
                .arg(size.height())
                .arg(limits.maxSide)
                .arg(limits.maxPixels / 1'000'000)};
}

bool withinLimits(QSize size, const ReaderLimits& limits)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= limits.maxSide && size.height() <= limits.maxSide
        && qint64(size.width()) * size.height() <= limits.maxPixels;
}

Result<QImage> decodeRaster(const QByteArray& bytes, const ReaderLimits& limits, const BlankImage& blank = {})
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Publisher shows a picture as its pixels lie: Windows' imaging of its
    // time left the EXIF orientation tag alone, and a turn Publisher itself
    // made is the frame's rotation. Applying the tag as well could turn a
    // picture twice.
    reader.setAutoTransform(false);
    reader.setAllocationLimit(int(limits.maxPixels * 4 / (1 << 20)) + 1);
    const QSize size = reader.size();
    if (size.isValid() && !withinLimits(size, limits))
        return tooLarge(size, limits);
    // Qt's JPEG and PNG readers fill an image of their size and format in
    // place, so the pixels are decoded where they will be handed on.
    QImage image;
    const QImage::Format format = reader.imageFormat();
    if (blank && size.isValid() && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32))
        image = blank(size, format);
    if (image.isNull())
        image = reader.read();
    else if (!reader.read(&image))
        image = QImage();
    if (image.isNull()) {
        // In our words; what the decoding library said follows them.
        switch (reader.error()) {
        case QImageReader::InvalidDataError: return invalidPicture(QStringLiteral("its data is damaged"));
        case QImageReader::UnsupportedFormatError:
            return invalidPicture(QStringLiteral("its format is not one this reader can decode"));
        default: return invalidPicture(QStringLiteral("its data could not be decoded (%1)").arg(reader.errorString()));
        }
    }
    if (!withinLimits(image.size(), limits))
        return tooLarge(image.size(), limits);
    return image;
}

Result<QImage> decodeTiffPicture(const QByteArray& bytes, const ReaderLimits& limits)
{
    TiffDecoding tiff = decodeTiff(bytes, limits.maxSide, limits.maxPixels);
    switch (tiff.outcome) {
    case TiffDecoding::Outcome::Decoded: return std::move(tiff.image);
    case TiffDecoding::Outcome::TooLarge: return tooLarge(tiff.size, limits);
    case TiffDecoding::Outcome::Damaged:
        return invalidPicture(QStringLiteral("its TIFF data is damaged (%1)").arg(tiff.why));
    case TiffDecoding::Outcome::Unsupported: break;
    }
    // A variant of our own decoder's beyond: Qt's TIFF plugin, where there is one.
    auto image = decodeRaster(bytes, limits);
    if (!image && image.error().number == error_number::invalidPicture)
        return invalidPicture(QStringLiteral("TIFF with %1 is not supported").arg(tiff.why));
    return image;
}

Result<QImage> decodeDibChecked(const QByteArray& bytes, const ReaderLimits& limits)
{
    if (bytes.size() < 16)
        return invalidPicture(QStringLiteral("truncated bitmap"));
    const quint32 header = qFromLittleEndian<quint32>(bytes.constData());
    QSize size;
    if (header == 12)
        size = QSize(qFromLittleEndian<quint16>(bytes.constData() + 4),
                     qFromLittleEndian<quint16>(bytes.constData() + 6));
    else
        size = QSize(std::abs(qFromLittleEndian<qint32>(bytes.constData() + 4)),
                     std::abs(qFromLittleEndian<qint32>(bytes.constData() + 8)));
    if (size.isEmpty()) {
        // A bitmap of no width or no height shows nothing on the page: one
        // clear pixel says so, and no blank file is written for it.
        QImage nothing(1, 1, QImage::Format_ARGB32);
        nothing.fill(Qt::transparent);
        return nothing;
    }
    if (!withinLimits(size, limits))
        return tooLarge(size, limits);
    QImage image = decodeDib(bytes);
    if (image.isNull())
        return invalidPicture(QStringLiteral("malformed bitmap"));
    return image;
}

Result<QImage> decodeWmf(const PictureData& picture, const ReaderLimits& limits)
{
    const WmfInfo info = inspectWmf(picture.bytes);
    if (!info.valid)
        return invalidPicture(QStringLiteral("malformed Windows metafile"));
    const QSize size = vectorTargetSize(picture.frameInches, info.sizeInches, info.window.size(), limits.maxVectorSide);
    QImage image = renderWmf(picture.bytes, size);
    if (image.isNull())
        return invalidPicture(QStringLiteral("malformed Windows metafile"));
    return image;
}

Result<QImage> decodeEmf(const PictureData& picture, const ReaderLimits& limits)
{
    const QByteArray& bytes = picture.bytes;
    if (bytes.size() < 88)
        return invalidPicture(QStringLiteral("truncated enhanced metafile"));
    const quint32 declared = qFromLittleEndian<quint32>(bytes.constData() + 48);
    if (declared > quint32(bytes.size()) || declared < 88)
        return invalidPicture(QStringLiteral("enhanced metafile shorter than it declares"));
    // rclFrame, in hundredths of a millimetre.
    const qint32 left = qFromLittleEndian<qint32>(bytes.constData() + 24);
    const qint32 top = qFromLittleEndian<qint32>(bytes.constData() + 28);
    const qint32 right = qFromLittleEndian<qint32>(bytes.constData() + 32);
    const qint32 bottom = qFromLittleEndian<qint32>(bytes.constData() + 36);
    const QSizeF ownInches(std::abs(double(right) - left) / 2540.0, std::abs(double(bottom) - top) / 2540.0);
    const QSize size = vectorTargetSize(picture.frameInches, ownInches, QSizeF(), limits.maxVectorSide);

    QImage image = drawEnhancedMetafile(QByteArray(bytes.constData(), declared), size);
    if (image.isNull())
        return invalidPicture(QStringLiteral("malformed enhanced metafile"));
    return image;
}

Result<QImage> decodeBorderArt(const PictureData& picture, const ReaderLimits& limits)
{
    const auto border = BorderArt::decode(picture.bytes);
    if (!border)
        return invalidPicture(QStringLiteral("malformed border art"));
    const QSize size = vectorTargetSize(picture.frameInches, {}, {}, limits.maxVectorSide);
    QImage image = renderBorderArt(*border, picture.frameInches, size);
    if (image.isNull())
        return invalidPicture(QStringLiteral("malformed border art"));
    return image;
}

} // namespace

QSize vectorTargetSize(QSizeF placedInches, QSizeF ownInches, QSizeF ownUnits, int maxSide)
{
    // An unknown size counts as none at all.
    auto known = [](QSizeF s) { return s.width() > 0 && s.height() > 0 ? s : QSizeF(0, 0); };
    QSizeF pixels = known(placedInches) * 96.0;
    const QSizeF own = known(ownInches) * 96.0;
    if (pixels.isEmpty()) {
        pixels = own;
    } else if (own.width() * own.height() > pixels.width() * pixels.height()) {
        // Drawn at its own resolution where that is finer, at the frame's
        // proportions: the page shows it stretched to its frame.
        pixels *= std::max(own.width() / pixels.width(), own.height() / pixels.height());
    }
    if (pixels.width() < 1 || pixels.height() < 1) {
        // Nothing says how large it is: take its logical size, within reason.
        pixels = QSizeF(std::abs(ownUnits.width()), std::abs(ownUnits.height()));
        if (pixels.width() < 1 || pixels.height() < 1)
            pixels = QSizeF(256, 256);
        const double longer = std::max(pixels.width(), pixels.height());
        if (longer > 1024)
            pixels *= 1024.0 / longer;
    }
    const double longer = std::max(pixels.width(), pixels.height());
    if (longer > maxSide)
        pixels *= double(maxSide) / longer;
    return QSize(std::max(1, int(std::lround(pixels.width()))), std::max(1, int(std::lround(pixels.height()))));
}

QImage stretchToFrame(QImage picture, QSizeF frame)
{
    // Within a hundredth the frame keeps the picture's proportions (what
    // rounding to whole pixels and points leaves), and the picture stays
    // exactly as it is.
    constexpr double kept = 0.01;
    if (picture.isNull() || frame.width() <= 0 || frame.height() <= 0)
        return picture;
    const double frameRatio = frame.width() / frame.height();
    const double ratio = double(picture.width()) / picture.height();
    if (std::abs(frameRatio / ratio - 1) <= kept)
        return picture;
    // One side grows, so that no stored pixel is lost.
    const QSize size = frameRatio > ratio ? QSize(int(std::lround(picture.height() * frameRatio)), picture.height())
                                          : QSize(picture.width(), int(std::lround(picture.width() / frameRatio)));
    // Qt scales premultiplied pixels; they are made so here, the same way
    // on every build.
    if (picture.hasAlphaChannel())
        picture = premultipliedAlpha(std::move(picture));
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

namespace {

Result<QImage> decodeWhole(const PictureData& picture, const ReaderLimits& limits, const BlankImage& blank = {})
{
    switch (picture.kind) {
    case PictureKind::Png:
    case PictureKind::Jpeg: return decodeRaster(picture.bytes, limits, blank);
    case PictureKind::Gif:
    case PictureKind::Bmp: return decodeRaster(picture.bytes, limits);
    case PictureKind::Tiff: return decodeTiffPicture(picture.bytes, limits);
    case PictureKind::Dib: return decodeDibChecked(picture.bytes, limits);
    case PictureKind::Wmf: return decodeWmf(picture, limits);
    case PictureKind::Emf: return decodeEmf(picture, limits);
    case PictureKind::BorderArt: return decodeBorderArt(picture, limits);
    case PictureKind::Pict: return invalidPicture(QStringLiteral("PICT pictures are not supported"));
    case PictureKind::Unknown: break;
    }
    // Unlabelled data: let the raster readers try.
    return decodeRaster(picture.bytes, limits);
}

} // namespace

Result<QImage> decodePicture(const PictureData& picture, const ReaderLimits& limits, const BlankImage& blank)
{
    // A picture the document names without holding its bytes.
    if (picture.bytes.isEmpty() && picture.naming.linked)
        return invalidPicture(
            QStringLiteral("the document only links to its file (\"%1\"), and no file of that name is beside it")
                .arg(picture.naming.insertedName));
    if (picture.bytes.isEmpty())
        return invalidPicture(QStringLiteral("its data is not in the document"));
    // A picture comes out as its frame shows it, as Publisher's own Copy
    // gives it: cropped, then with the frame's settings. Crop values that
    // make no sense are ignored.
    const QMarginsF& c = picture.crop;
    const bool cropped = !c.isNull() && usableCrop(c);
    // A raster picture in a frame takes the frame's proportions, as the page
    // stretches it, and so does a picture filling a shape (WordArt's letters
    // too) or a page's background, unless it is laid side by side as a
    // texture (metafiles and border art are drawn at the frame's size already).
    const bool stretched = picture.kind != PictureKind::Wmf && picture.kind != PictureKind::Emf
        && picture.kind != PictureKind::BorderArt && picture.kind != PictureKind::Pict
        && (picture.role == PictureRole::Frame || picture.role == PictureRole::EmbeddedObject
            || ((picture.role == PictureRole::PageBackground || picture.role == PictureRole::Fill) && !picture.tiled));
    if (!cropped && !picture.appearance.changesPixels()) {
        auto image = decodeWhole(picture, limits, blank);
        if (!image || !stretched)
            return image;
        QImage shown = stretchToFrame(std::move(image).value(), picture.frameInches);
        if (!withinLimits(shown.size(), limits))
            return tooLarge(shown.size(), limits);
        return shown;
    }
    PictureData whole = picture;
    if (cropped && whole.frameInches.width() > 0 && whole.frameInches.height() > 0) // the frame shows part of it
        whole.frameInches = QSizeF(whole.frameInches.width() / (1 - c.left() - c.right()),
                                   whole.frameInches.height() / (1 - c.top() - c.bottom()));
    auto image = decodeWhole(whole, limits);
    if (!image)
        return image;
    QImage shown = cropped ? cropPicture(image.value(), c) : std::move(image).value();
    if (stretched)
        shown = stretchToFrame(std::move(shown), picture.frameInches);
    // The frame's line and shadow go round the picture before it turns:
    // they turn with it.
    PictureAppearance look = picture.appearance;
    const bool decorated = look.hasLine() || look.shadow;
    if (decorated)
        look.rotationDegrees = 0;
    shown = applyAppearance(std::move(shown), look);
    if (decorated) {
        shown = decorateFrame(shown, picture.frameInches, picture.appearance);
        PictureAppearance turning;
        turning.rotationDegrees = picture.appearance.rotationDegrees;
        shown = applyAppearance(std::move(shown), turning);
    }
    if (!withinLimits(shown.size(), limits))
        return tooLarge(shown.size(), limits);
    return shown;
}

} // namespace glintmark::render
