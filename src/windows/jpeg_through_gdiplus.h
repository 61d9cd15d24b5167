#pragma once
// A bitmap written as JPEG by GDI+, started and shut down for every picture,
// with the JPEG encoder and one quality parameter.

#include "automation_error.h"

#include <windows.h>

#include <gdiplus.h>

#include <cstdint>
#include <string>

namespace glintmark::windows {

inline constexpr wchar_t jpegEncoderText[] = L"{557CF401-1A04-11D3-9A73-0000F81EF32E}";
inline constexpr wchar_t qualityParameterText[] = L"{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}";

// The encoder's parameter list: one parameter, the quality, as one 32-bit
// integer (type 4) holding 0 to 255 unchanged. It points into itself, so it
// stays where it was made.
class JpegQualityRecord {
public:
    explicit JpegQualityRecord(std::uint8_t quality);
    JpegQualityRecord(const JpegQualityRecord&) = delete;
    JpegQualityRecord& operator=(const JpegQualityRecord&) = delete;
    const Gdiplus::EncoderParameters& parameters() const { return parameters_; }

private:
    Gdiplus::EncoderParameters parameters_{};
    LONG quality_ = 0;
};

// Error 5, "Cannot save the image. GDI+ Error:" and the status, when start-up,
// the bitmap or the save fails; the file is then left as it was.
Done savePictureAsJpeg(HBITMAP bitmap, const std::wstring& path, std::uint8_t quality);

AutomationError gdiplusError(int status);

} // namespace glintmark::windows
