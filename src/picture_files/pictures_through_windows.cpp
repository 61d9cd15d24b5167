// Pictures written by Windows itself, from a bitmap of the picture: JPEG
// through GDI+ (`SavePictureAsJPG`), BMP as the system saves a bitmap.
#include "pictures_through_windows.h"
#include "jpeg_through_gdiplus.h"
#include "platform/windows_run_error.h"

#include "windows/bmp_file.h"
#include "windows/gdi_handles.h"
#include "windows/jpeg_through_gdiplus.h"

namespace glintmark {

Status saveJpegThroughGdiplus(const QImage& picture, const QString& name, int quality)
{
    if (quality < 0 || quality > 255)
        return errors::overflow(); // the quality is a byte
    windows::UniqueBitmap bitmap(picture.isNull() ? nullptr : picture.toHBITMAP());
    return statusOf(windows::savePictureAsJpeg(bitmap.get(), name.toStdWString(), std::uint8_t(quality)));
}

Status saveBmpThroughWindows(const QImage& picture, const QString& name)
{
    windows::UniqueBitmap bitmap(picture.toHBITMAP());
    return statusOf(windows::saveBitmapAsBmp(bitmap.get(), name.toStdWString()));
}

} // namespace glintmark
