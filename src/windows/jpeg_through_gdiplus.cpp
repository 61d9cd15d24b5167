#include "jpeg_through_gdiplus.h"

#include "replacing_file.h"

#include <objbase.h>

namespace glintmark::windows {
namespace {

GUID guidOf(const wchar_t* text)
{
    GUID guid{};
    CLSIDFromString(const_cast<LPOLESTR>(text), &guid);
    return guid;
}

} // namespace

JpegQualityRecord::JpegQualityRecord(std::uint8_t quality) : quality_(quality)
{
    parameters_.Count = 1;
    parameters_.Parameter[0].Guid = guidOf(qualityParameterText);
    parameters_.Parameter[0].NumberOfValues = 1;
    parameters_.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    // GDI+ reads the number through this pointer, so the record must outlive the save call.
    parameters_.Parameter[0].Value = &quality_;
}

AutomationError gdiplusError(int status)
{
    return {error_number::invalidProcedureCall, L"Cannot save the image. GDI+ Error:" + std::to_wstring(status)};
}

Done savePictureAsJpeg(HBITMAP bitmap, const std::wstring& path, std::uint8_t quality)
{
    using namespace Gdiplus;
    using namespace Gdiplus::DllExports;
    ULONG_PTR token = 0;
    GdiplusStartupInput startup; // version 1, no debug callback, background thread and codecs as usual
    Status status = GdiplusStartup(&token, &startup, nullptr);
    if (status != Ok)
        return gdiplusError(status);

    GpBitmap* image = nullptr;
    status = GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image);
    bool committed = false;
    if (status == Ok) {
        const GUID encoder = guidOf(jpegEncoderText);
        const JpegQualityRecord record(quality);
        Outcome<ReplacingFile> file = ReplacingFile::beside(path);
        if (!file) {
            status = Win32Error;
        } else {
            status = GdipSaveImageToFile(image, file.value().temporaryPath().c_str(), &encoder, &record.parameters());
            if (status == Ok)
                committed = file.value().commit().isOk();
            // A failed commit has no GDI+ status of its own, so it borrows Win32Error (7), and the
            // message ends in "GDI+ Error:7".
            if (status == Ok && !committed)
                status = Win32Error;
        }
        GdipDisposeImage(image);
    }
    GdiplusShutdown(token);
    if (status != Ok)
        return gdiplusError(status);
    return {};
}

} // namespace glintmark::windows
