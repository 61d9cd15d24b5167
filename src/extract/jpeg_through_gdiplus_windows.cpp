// `SavePictureAsJPG` through Windows' own GDI+, from a bitmap of the picture.
#include "jpeg_through_gdiplus.h"

#include "windows/jpeg_through_gdiplus.h"

namespace glintmark {

Status saveJpegThroughGdiplus(const QImage& picture, const QString& name, int quality)
{
    if (quality < 0 || quality > 255)
        return errors::overflow(); // the quality is a byte
    HBITMAP bitmap = picture.isNull() ? nullptr : picture.toHBITMAP();
    const windows::Done saved = windows::savePictureAsJpeg(bitmap, name.toStdWString(), std::uint8_t(quality));
    if (bitmap)
        DeleteObject(bitmap);
    if (!saved)
        return RunError{saved.error().number, QString::fromStdWString(saved.error().description)};
    return {};
}

} // namespace glintmark
