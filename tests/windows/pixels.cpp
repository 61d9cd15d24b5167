/*
 * Reads back bitmaps and files for the tests, and makes and removes their temporary folders.
 * Failures are not reported as errors: an unreadable bitmap, file or folder gives an empty result.
 * removeFolder() relies on filesIn() to empty a folder before removing it.
 */
#include "pixels.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace glintmark::windows::testing {

Pixels pixelsOf(HBITMAP bitmap)
{
    Pixels pixels;
    BITMAP shape{};
    // A null handle or one that is no bitmap gives Pixels of width 0, so check the size before
    // calling at().
    if (GetObjectW(bitmap, sizeof shape, &shape) != sizeof shape)
        return pixels;
    pixels.width = shape.bmWidth;
    pixels.height = shape.bmHeight;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = shape.bmWidth;
    // A negative height asks for the top row first, which at() relies on. At 32 bits a pixel the
    // rows have no padding, so width times height quads hold them all.
    info.bmiHeader.biHeight = -shape.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<RGBQUAD> quads(static_cast<std::size_t>(shape.bmWidth) * shape.bmHeight);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(shape.bmHeight), quads.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    for (const RGBQUAD& quad : quads)
        pixels.colours.push_back(RGB(quad.rgbRed, quad.rgbGreen, quad.rgbBlue));
    return pixels;
}

std::string fileBytes(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, so both conditions are needed to
    // stop.
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

std::vector<std::wstring> filesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::wstring newFolder()
{
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH, base);
    static int made = 0;
    // The process id separates test runs going on at once, the counter the folders of one run.
    // GetTempPathW already ends its path with a backslash.
    const std::wstring folder = std::wstring(base) + L"glintmark-test-" + std::to_wstring(GetCurrentProcessId()) + L"-"
        + std::to_wstring(++made);
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void removeFolder(const std::wstring& folder)
{
    // Only files directly inside are deleted; a folder that still holds a subfolder is not
    // removed.
    for (const std::wstring& name : filesIn(folder))
        DeleteFileW((folder + L"\\" + name).c_str());
    RemoveDirectoryW(folder.c_str());
}

bool closeTo(COLORREF colour, COLORREF wanted, int tolerance)
{
    // Each channel is compared by itself: with tolerance 40, RGB(220, 30, 0) passes for pure red,
    // with differences of 35 and 30.
    return std::abs(GetRValue(colour) - GetRValue(wanted)) <= tolerance
        && std::abs(GetGValue(colour) - GetGValue(wanted)) <= tolerance
        && std::abs(GetBValue(colour) - GetBValue(wanted)) <= tolerance;
}

} // namespace glintmark::windows::testing
