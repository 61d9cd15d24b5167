#pragma once
// The GDI+ flat functions the JPEG writer calls. On Windows these are GDI+
// itself; elsewhere a small layer with the same names and status numbers
// encodes through Qt's image writers.

#include <QtGlobal>

class QImage;

namespace glintmark::gdiplus {

enum Status : int {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    Win32Error = 7,
    FileNotFound = 10,
    AccessDenied = 12,
    UnknownImageFormat = 13,
};

struct Guid {
    quint32 data1 = 0;
    quint16 data2 = 0;
    quint16 data3 = 0;
    quint8 data4[8] = {};
    bool operator==(const Guid&) const = default;
};

struct StartupInput {
    quint32 gdiplusVersion = 1;
    void* debugEventCallback = nullptr;
    qint32 suppressBackgroundThread = 0;
    qint32 suppressExternalCodecs = 0;
};

constexpr quint32 EncoderParameterValueTypeLong = 4;

struct EncoderParameter {
    Guid guid;
    quint32 numberOfValues = 0;
    quint32 type = 0;
    void* value = nullptr;
};

struct EncoderParameters {
    quint32 count = 0;
    EncoderParameter parameter[1];
};

struct Bitmap;                      // opaque, as GpBitmap
using BitmapHandle = const QImage*; // stands in for HBITMAP

Status GdiplusStartup(quintptr* token, const StartupInput* input, void* output);
Status GdipCreateBitmapFromHBITMAP(BitmapHandle bitmap, void* palette, Bitmap** result);
Status GdipSaveImageToFile(Bitmap* image, const char16_t* fileName, const Guid* encoder,
                           const EncoderParameters* parameters);
Status GdipDisposeImage(Bitmap* image);
void GdiplusShutdown(quintptr token);
// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; 0 on success.
long CLSIDFromString(const char16_t* text, Guid* result);

} // namespace glintmark::gdiplus
