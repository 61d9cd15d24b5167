// The encoders where Windows' own are not there: Qt's image writers, with
// GDI+'s status numbers for the same failures.
#include "encoders.h"

#include "whole_file.h"

#include <QBuffer>
#include <QImageWriter>

namespace glintmark {

namespace {

// GDI+'s status numbers for what can go wrong here.
constexpr int invalidParameter = 2;
constexpr int win32Error = 7;
constexpr int accessDenied = 12;

RunError gdiplusError(int status)
{
    return {error_number::invalidProcedureCall,
            QStringLiteral("Cannot save the image. GDI+ Error:") + QString::number(status)};
}

} // namespace

Status encodeJpegFile(const QImage& picture, const QString& name, int quality)
{
    if (picture.isNull())
        return gdiplusError(invalidParameter);
    const Status written = writeWholeFile(name, [&](QIODevice& file) {
        QImageWriter writer(&file, "jpeg");
        writer.setQuality(qBound(0, quality, 100)); // the encoder's own scale tops out at 100
        return writer.write(picture);
    });
    if (!written)
        return gdiplusError(written.error().number == error_number::permissionDenied ? accessDenied : win32Error);
    return {};
}

Status encodeBmpFile(const QImage& picture, const QString& name)
{
    if (picture.isNull())
        return errors::invalidPropertyValue();
    QByteArray bmp;
    QBuffer buffer(&bmp);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "BMP"))
        return writeWholeFile(name, [](QIODevice&) { return false; });
    constexpr qsizetype resolutionAt = 14 + 24, resolutionBytes = 8; // after the file header, in the info header
    if (bmp.size() >= resolutionAt + resolutionBytes)
        bmp.replace(resolutionAt, resolutionBytes, QByteArray(resolutionBytes, '\0'));
    return writeWholeFile(name, [&](QIODevice& file) { return file.write(bmp) == bmp.size(); });
}

} // namespace glintmark
