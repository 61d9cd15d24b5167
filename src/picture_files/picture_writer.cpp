#include "picture_writer.h"

#include "encoders.h"
#include "whole_file.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>

namespace glintmark {

namespace {

// A colour so light that white hides it.
bool nearWhite(QRgb colour)
{
    constexpr int lightest = 224;
    return qRed(colour) >= lightest && qGreen(colour) >= lightest && qBlue(colour) >= lightest;
}

// Whether what a picture shows is (nearly) all white or so light that laid
// on white it could not be seen: white icons on a clear background.
bool vanishesOnWhite(const QImage& image)
{
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    constexpr int seen = 32; // fainter pixels are the art's smoothed edges
    qint64 visible = 0, light = 0;
    const int width = image.width(), height = image.height(); // not asked of the image for every pixel
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (qAlpha(line[x]) < seen)
                continue;
            ++visible;
            light += nearWhite(premultiplied ? qUnpremultiply(line[x]) : line[x]);
        }
    }
    return visible > 0 && light * 100 >= visible * 98;
}

// What a format without transparency lays a picture on: white, as the
// page's paper; but art that white would hide goes on the colour the page
// shows beneath it where the document says, else on black.
QColor flatBackground(const Picture& picture)
{
    if (!vanishesOnWhite(picture.bitmap))
        return Qt::white;
    if (picture.origin.backdrop && !nearWhite(*picture.origin.backdrop))
        return QColor::fromRgb(*picture.origin.backdrop);
    return Qt::black;
}

} // namespace

QImage PictureWriter::toBitmap(const Picture& picture)
{
    if (picture.kind == Picture::Kind::Metafile) {
        const QRect bounds = picture.metafile.boundingRect();
        if (bounds.isEmpty())
            return {};
        QImage image(bounds.size(), QImage::Format_RGB32);
        if (image.isNull())
            return {};
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-bounds.topLeft());
        painter.drawPicture(0, 0, picture.metafile);
        return image;
    }
    if (picture.kind != Picture::Kind::Bitmap || picture.bitmap.isNull())
        return {};
    if (!picture.bitmap.hasAlphaChannel())
        return picture.bitmap;
    QImage flat(picture.bitmap.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return {};
    flat.fill(flatBackground(picture));
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture.bitmap);
    return flat;
}

bool PictureWriter::drawsNothing(const Picture& picture)
{
    if (picture.kind == Picture::Kind::Metafile)
        return picture.metafile.boundingRect().isEmpty();
    const QImage& image = picture.bitmap;
    if (picture.kind != Picture::Kind::Bitmap || image.isNull() || !image.hasAlphaChannel())
        return false;
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        return false; // pictures arrive in one of these; others are not looked into
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(line, line + width, [](QRgb p) { return qAlpha(p) != 0; }))
            return false;
    }
    return true;
}

Status PictureWriter::savePictureAsJpg(const QImage& picture, const QString& name, int quality)
{
    return encodeJpegFile(picture, name, quality);
}

Status PictureWriter::savePictureAsBmp(const QImage& picture, const QString& name)
{
    return encodeBmpFile(picture, name);
}

Status PictureWriter::savePictureAsPng(const QImage& picture, const QString& name)
{
    if (picture.isNull())
        return errors::invalidPropertyValue();
    // Encoded in memory, then written: libpng, which would meet a full disk
    // itself, says so on the terminal in words of its own that name no
    // document; here the write fails with the reason on the document's line.
    QByteArray encoded;
    {
        // This scope closes the buffer before encoded is read below.
        QBuffer buffer(&encoded);
        if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
            return errors::invalidPropertyValue();
    }
    return saveBytes(encoded, name);
}

Status PictureWriter::saveBytes(const QByteArray& bytes, const QString& name)
{
    if (bytes.isEmpty())
        return errors::invalidPropertyValue();
    // A write that takes fewer bytes than asked counts as a failure.
    return writeWholeFile(name, [&](QIODevice& file) { return file.write(bytes) == bytes.size(); });
}

Status PictureWriter::encodeAndSave(const Picture& picture, const QString& name, FileFormat format, int quality)
{
    switch (format) {
    case FileFormat::Jpeg: return savePictureAsJpg(toBitmap(picture), name, quality);
    case FileFormat::Bmp: return savePictureAsBmp(toBitmap(picture), name);
    case FileFormat::Original:
        if (!picture.origin.original.isEmpty())
            return saveBytes(picture.origin.original, name);
        [[fallthrough]]; // nothing stored of its own: drawn, as PNG
    case FileFormat::Png:
        return savePictureAsPng(picture.kind == Picture::Kind::Bitmap ? picture.bitmap : toBitmap(picture), name);
    }
    return errors::invalidPropertyValue();
}

WriteOutcome PictureWriter::settle(WriteOutcome outcome, const QString& name)
{
    if (!outcome.pending.valid())
        return outcome;
    const Status status = background_ ? background_->waitFor(outcome.pending) : outcome.pending.get();
    outcome.pending = {};
    if (outcome.kind == WriteOutcome::Kind::Repeat) {
        // The earlier file this one stands for was never written: the
        // picture is not in the output, and says so.
        if (!status) {
            outcome.kind = WriteOutcome::Kind::Failed;
            outcome.error = status.error();
        }
        return outcome;
    }
    if (status) {
        outcome.kind = WriteOutcome::Kind::Written;
        listener_->written(name);
    } else {
        outcome.kind = WriteOutcome::Kind::Failed;
        outcome.error = status.error();
    }
    return outcome;
}

QString PictureWriter::extensionFor(const Picture& picture, FileFormat format)
{
    switch (format) {
    case FileFormat::Jpeg: return QStringLiteral("jpg");
    case FileFormat::Bmp: return QStringLiteral("bmp");
    case FileFormat::Png: return QStringLiteral("png");
    case FileFormat::Original: break;
    }
    return picture.origin.original.isEmpty() ? QStringLiteral("png") : picture.origin.originalExtension;
}

WriteOutcome PictureWriter::save(const std::optional<Picture>& copied, const QString& name, FileFormat format)
{
    listener_->attempting(name);
    WriteOutcome outcome;
    if (!copied) // nothing but text, or nothing at all: no file
        return outcome;
    const Picture& picture = *copied;
    const int quality = settings_.jpegQuality();
    if (format == FileFormat::Jpeg && (quality < 0 || quality > 255)) {
        outcome.kind = WriteOutcome::Kind::Failed;
        outcome.error = errors::overflow();
        return outcome;
    }
    outcome.origin = picture.origin;
    outcome.origin.original.clear();
    outcome.pixels = picture.drawnSize();
    // A picture that draws nothing would give a blank file: it is left out,
    // and says why (its stored bytes are still written as they are).
    const bool blank = format != FileFormat::Original && drawsNothing(picture);
    using Choice = WritingListener::Choice;
    if (const Choice choice = listener_->choose(outcome); choice != Choice::Write || blank) {
        outcome.kind = choice == Choice::List ? WriteOutcome::Kind::Listed : WriteOutcome::Kind::Skipped;
        if (blank && choice != Choice::Skip)
            outcome.leftOut = QStringLiteral("it draws nothing");
        return outcome;
    }
    if (auto earlier = listener_->earlierFile(picture, format)) {
        outcome.kind = WriteOutcome::Kind::Repeat;
        outcome.earlier = earlier->file;
        outcome.pending = earlier->written;
        return outcome;
    }
    const QSize size
        = picture.kind == Picture::Kind::Bitmap ? picture.bitmap.size() : picture.metafile.boundingRect().size();
    if (background_) {
        // The picture's data is shared, not copied, with the worker.
        const qint64 bytes
            = picture.bitmap.sizeInBytes() + picture.origin.original.size() + qint64(size.width()) * size.height() * 4;
        outcome.pending = background_->submit(
            bytes, [held = picture, name, format, quality] { return encodeAndSave(held, name, format, quality); });
        listener_->writing(picture, format, name, outcome.pending);
        outcome.kind = WriteOutcome::Kind::Written;
        return outcome;
    }
    Status status;
    auto encode = [&] { status = encodeAndSave(picture, name, format, quality); };
    // Encoding a large picture takes a while: the window keeps turning.
    if (qint64(size.width()) * size.height() >= largePicturePixels && format != FileFormat::Original)
        loop_.runToEnd(encode);
    else
        encode();
    if (!status) {
        outcome.kind = WriteOutcome::Kind::Failed;
        outcome.error = status.error();
        return outcome;
    }
    outcome.kind = WriteOutcome::Kind::Written;
    listener_->written(name);
    listener_->writing(picture, format, name, {});
    return outcome;
}

} // namespace glintmark
