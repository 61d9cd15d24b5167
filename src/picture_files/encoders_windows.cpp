// The encoders on Windows: JPEG through GDI+, BMP as the system saves a
// bitmap, both from the picture as a device-independent bitmap.
#include "encoders.h"

#include "platform/windows_run_error.h"
#include "windows/bmp_file.h"
#include "windows/gdi_handles.h"
#include "windows/jpeg_through_gdiplus.h"

namespace glintmark {

Status encodeJpegFile(const QImage& picture, const QString& name, int quality)
{
    if (quality < 0 || quality > 255)
        return errors::overflow(); // the quality is a byte
    windows::UniqueBitmap bitmap(picture.isNull() ? nullptr : picture.toHBITMAP());
    return statusOf(windows::savePictureAsJpeg(bitmap.get(), name.toStdWString(), std::uint8_t(quality)));
}

Status encodeBmpFile(const QImage& picture, const QString& name)
{
    if (picture.isNull())
        return errors::invalidPropertyValue();
    windows::UniqueBitmap bitmap(picture.toHBITMAP());
    return statusOf(windows::saveBitmapAsBmp(bitmap.get(), name.toStdWString()));
}

} // namespace glintmark
