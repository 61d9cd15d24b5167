// GDI+'s flat JPEG path, reproduced over Qt's image writers for platforms
// without GDI+. Files are written whole or not at all.
#include "gdiplus_flat.h"
#include "whole_file.h"

#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QUuid>
#include <atomic>

namespace glintmark::gdiplus {

// Shares the caller's pixels through QImage's implicit sharing. Made by
// GdipCreateBitmapFromHBITMAP and owned by its caller until GdipDisposeImage deletes it.
struct Bitmap {
    QImage image;
};

static const Guid& jpegEncoder()
{
    static const Guid id = [] {
        Guid g;
        CLSIDFromString(u"{557CF401-1A04-11D3-9A73-0000F81EF32E}", &g);
        return g;
    }();
    return id;
}

static const Guid& qualityParameter()
{
    static const Guid id = [] {
        Guid g;
        CLSIDFromString(u"{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}", &g);
        return g;
    }();
    return id;
}

static std::atomic<int> liveStartups{0};

Status GdiplusStartup(quintptr* token, const StartupInput* input, void* /*output*/)
{
    if (!token || !input || input->gdiplusVersion != 1)
        return InvalidParameter;
    *token = static_cast<quintptr>(++liveStartups);
    return Ok;
}

Status GdipCreateBitmapFromHBITMAP(BitmapHandle bitmap, void* /*palette*/, Bitmap** result)
{
    if (!bitmap || bitmap->isNull() || !result)
        return InvalidParameter;
    *result = new Bitmap{*bitmap};
    if ((*result)->image.isNull()) {
        delete *result;
        *result = nullptr;
        return OutOfMemory;
    }
    return Ok;
}

// Writes JPEG and nothing else: another encoder gives UnknownImageFormat. The encoder and the
// parameters are both checked before the file is touched.
Status GdipSaveImageToFile(Bitmap* image, const char16_t* fileName, const Guid* encoder,
                           const EncoderParameters* parameters)
{
    if (!image || !fileName || !encoder)
        return InvalidParameter;
    if (!(*encoder == jpegEncoder()))
        return UnknownImageFormat;
    int quality = 75;
    if (parameters) {
        // EncoderParameters declares one element, so the loop stops after it: a count of 3 still
        // reads just parameter[0]. An entry with another guid is passed over and quality stays 75.
        for (quint32 i = 0; i < parameters->count && i < 1; ++i) {
            const EncoderParameter& p = parameters->parameter[i];
            if (!(p.guid == qualityParameter()))
                continue;
            if (p.type != EncoderParameterValueTypeLong || p.numberOfValues != 1 || !p.value)
                return InvalidParameter;
            quality = *static_cast<const qint32*>(p.value);
        }
    }
    const glintmark::Status written = writeWholeFile(QString::fromUtf16(fileName), [&](QIODevice& file) {
        QImageWriter writer(&file, "jpeg");
        writer.setQuality(qBound(0, quality, 100)); // the encoder's own scale tops out at 100
        return writer.write(image->image);
    });
    // Permission denied becomes AccessDenied, 12, and other failures Win32Error, 7;
    // saveJpegThroughGdiplus puts that number in its message.
    if (!written)
        return written.error().number == error_number::permissionDenied ? AccessDenied : Win32Error;
    return Ok;
}

Status GdipDisposeImage(Bitmap* image)
{
    delete image;
    return Ok;
}

void GdiplusShutdown(quintptr /*token*/)
{
    --liveStartups;
}

// Returns -1 for text QUuid cannot parse, and for an all-zero id too, since isNull does not tell
// the two apart; result is then left as it was.
long CLSIDFromString(const char16_t* text, Guid* result)
{
    const QUuid id(QString::fromUtf16(text));
    if (id.isNull() || !result)
        return -1;
    result->data1 = id.data1;
    result->data2 = id.data2;
    result->data3 = id.data3;
    for (int i = 0; i < 8; ++i)
        result->data4[i] = id.data4[i];
    return 0;
}

} // namespace glintmark::gdiplus
