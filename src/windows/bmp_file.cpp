#include "bmp_file.h"

#include "replacing_file.h"

#include <cstring>
#include <vector>

namespace glintmark::windows {

Done saveBitmapAsBmp(HBITMAP bitmap, const std::wstring& path)
{
    BITMAP shape{};
    if (!bitmap || GetObjectW(bitmap, sizeof shape, &shape) != sizeof shape || shape.bmWidth <= 0
        || shape.bmHeight <= 0)
        return AutomationError{error_number::invalidPicture, L"Invalid picture"};

    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = shape.bmWidth;
    info.biHeight = shape.bmHeight; // bottom row first
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    // Rows are padded to a multiple of four bytes: 5 pixels take 120 bits, and (120 + 31) / 32 * 4
    // gives 16 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(shape.bmWidth) * 24 + 31) / 32) * 4;
    const std::size_t pixelBytes = stride * static_cast<std::size_t>(shape.bmHeight);
    info.biSizeImage = static_cast<DWORD>(pixelBytes);

    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42; // "BM"
    header.bfOffBits = sizeof header + sizeof info;
    header.bfSize = static_cast<DWORD>(header.bfOffBits + pixelBytes);

    std::vector<unsigned char> bytes(header.bfOffBits + pixelBytes);
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, &info, sizeof info);
    HDC screen = GetDC(nullptr);
    // GetDIBits takes the wanted layout from the header already copied into the buffer. At 24 bits
    // no colour table follows it, so the pixels start at 14 + 40 = 54.
    const int lines = GetDIBits(screen, bitmap, 0, static_cast<UINT>(shape.bmHeight), bytes.data() + header.bfOffBits,
                                reinterpret_cast<BITMAPINFO*>(bytes.data() + sizeof header), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (lines != shape.bmHeight)
        return AutomationError{error_number::invalidPicture, L"Invalid picture"};

    Outcome<ReplacingFile> file = ReplacingFile::beside(path);
    if (!file)
        return file.error();
    // A failed write returns here, before commit.
    if (Done written = file.value().write(bytes.data(), bytes.size()); !written)
        return written;
    return file.value().commit();
}

} // namespace glintmark::windows
