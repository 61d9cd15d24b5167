// `SavePictureAsJPG` as GDI+'s flat functions run it: started and shut down
// for every picture, the JPEG encoder with one quality parameter. Where GDI+
// is not there, the same functions are our own, over Qt's image writers.
#include "jpeg_through_gdiplus.h"

#include "gdiplus_flat.h"

namespace glintmark {

namespace {

RunError gdiplusError(int status)
{
    return {error_number::invalidProcedureCall,
            QStringLiteral("Cannot save the image. GDI+ Error:") + QString::number(status)};
}

} // namespace

Status saveJpegThroughGdiplus(const QImage& picture, const QString& name, int quality)
{
    using namespace gdiplus;
    quintptr token = 0;
    StartupInput input;
    int status = GdiplusStartup(&token, &input, nullptr);
    if (status == Ok) {
        Bitmap* bitmap = nullptr;
        status = GdipCreateBitmapFromHBITMAP(&picture, nullptr, &bitmap);
        if (status == Ok) {
            Guid encoder;
            CLSIDFromString(u"{557CF401-1A04-11D3-9A73-0000F81EF32E}", &encoder);
            qint32 qualityValue = quality;
            EncoderParameters parameters;
            parameters.count = 1;
            CLSIDFromString(u"{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}", &parameters.parameter[0].guid);
            parameters.parameter[0].numberOfValues = 1;
            parameters.parameter[0].type = EncoderParameterValueTypeLong;
            parameters.parameter[0].value = &qualityValue;
            status
                = GdipSaveImageToFile(bitmap, reinterpret_cast<const char16_t*>(name.utf16()), &encoder, &parameters);
            GdipDisposeImage(bitmap);
        }
        GdiplusShutdown(token);
    }
    if (status != Ok)
        return gdiplusError(status);
    return {};
}

} // namespace glintmark
