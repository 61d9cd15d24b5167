// The pictures the fake Publisher's Copy leaves on the clipboard, one of
// each kind a real Copy may give: left half red, right half blue.

#include "fake_publisher.h"

#include <cstring>

namespace glintmark::windows::testing {
namespace {

// Works in the context's own units, so the same drawing serves a bitmap and both kinds of
// metafile.
void paintHalves(HDC context, int width, int height)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldPen = SelectObject(context, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(context, red);
    // At width 8, the red call spans 0 to 5 and fills columns 0 to 3; the blue one spans 4 to 9
    // and fills 4 to 7.
    Rectangle(context, 0, 0, width / 2 + 1, height + 1); // a null pen leaves the right and bottom edge out
    SelectObject(context, blue);
    Rectangle(context, width / 2, 0, width + 1, height + 1);
    // The old objects go back first, because a brush still selected into a context must not be
    // deleted.
    SelectObject(context, oldBrush);
    SelectObject(context, oldPen);
    DeleteObject(red);
    DeleteObject(blue);
}

HANDLE newBitmap()
{
    HDC screen = GetDC(nullptr);
    // Made from the screen context, since a new memory context holds a monochrome bitmap and would
    // give a monochrome result.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, fakeBitmapWidth, fakeBitmapHeight);
    HDC context = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(context, bitmap);
    paintHalves(context, fakeBitmapWidth, fakeBitmapHeight);
    // The bitmap must be out of the context before it is handed to the clipboard.
    SelectObject(context, old);
    DeleteDC(context);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

HANDLE newPackedBitmap()
{
    // Rows are padded to a multiple of four bytes. Width 8 gives 223 / 32 = 6, so 24 bytes; width
    // 5 would need 16 for its 15 bytes of pixels.
    const int stride = ((fakeBitmapWidth * 24 + 31) / 32) * 4;
    const SIZE_T size = sizeof(BITMAPINFOHEADER) + static_cast<SIZE_T>(stride) * fakeBitmapHeight;
    // The clipboard takes movable memory, and zero filling also clears any row padding.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(memory));
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = fakeBitmapWidth;
    // A positive height means the bottom row comes first. The halves differ only from left to
    // right, so the row order does not show.
    header.biHeight = fakeBitmapHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    std::memcpy(bytes, &header, sizeof header);
    for (int y = 0; y < fakeBitmapHeight; ++y) {
        unsigned char* row = bytes + sizeof header + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < fakeBitmapWidth; ++x) {
            const bool left = x < fakeBitmapWidth / 2;
            row[x * 3 + 0] = left ? 0 : 255; // blue
            row[x * 3 + 1] = 0;
            row[x * 3 + 2] = left ? 255 : 0; // red
        }
    }
    GlobalUnlock(memory);
    return memory;
}

HANDLE newEnhancedMetafile()
{
    HDC screen = GetDC(nullptr);
    // Drawing units are the reference device's pixels: one inch of them.
    const int width
        = MulDiv(fakeMetafileHimetric, GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, HORZSIZE) * 100);
    const int height
        = MulDiv(fakeMetafileHimetric, GetDeviceCaps(screen, VERTRES), GetDeviceCaps(screen, VERTSIZE) * 100);
    ReleaseDC(nullptr, screen);
    const RECT frame{0, 0, fakeMetafileHimetric, fakeMetafileHimetric};
    // A null reference context means the display, which matches the screen measured above.
    HDC context = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    paintHalves(context, width, height);
    return CloseEnhMetaFile(context);
}

HANDLE newMetafilePicture()
{
    HDC context = CreateMetaFileW(nullptr);
    // Origin and extent are recorded in the metafile, so its 100 by 100 units can be stretched to
    // the size a player sets.
    SetWindowOrgEx(context, 0, 0, nullptr);
    SetWindowExtEx(context, 100, 100, nullptr);
    paintHalves(context, 100, 100);
    HMETAFILE metafile = CloseMetaFile(context);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    auto* description = static_cast<METAFILEPICT*>(GlobalLock(memory));
    description->mm = MM_ANISOTROPIC;
    description->xExt = fakeMetafileHimetric;
    description->yExt = fakeMetafileHimetric;
    description->hMF = metafile;
    GlobalUnlock(memory);
    return memory;
}

HANDLE newText()
{
    const wchar_t text[] = L"A text box";
    // sizeof counts the terminating null that CF_UNICODETEXT needs: 11 characters of two bytes, 22
    // in all.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    std::memcpy(GlobalLock(memory), text, sizeof text);
    GlobalUnlock(memory);
    return memory;
}

} // namespace

void putPictureOnClipboard(HWND owner, PictureOnCopy picture)
{
    // Another program may hold the clipboard open, so this retries with no time limit.
    while (!OpenClipboard(owner))
        Sleep(1);
    // Emptying makes the owner window the clipboard's owner and must come before the data is set.
    EmptyClipboard();
    switch (picture) {
    // Once the clipboard accepts a handle the system owns it, so nothing is freed here. One format
    // is set per call, though Windows can convert between some of them on request.
    case PictureOnCopy::Bitmap: SetClipboardData(CF_BITMAP, newBitmap()); break;
    case PictureOnCopy::DeviceIndependentBitmap: SetClipboardData(CF_DIB, newPackedBitmap()); break;
    case PictureOnCopy::EnhancedMetafile: SetClipboardData(CF_ENHMETAFILE, newEnhancedMetafile()); break;
    case PictureOnCopy::Metafile: SetClipboardData(CF_METAFILEPICT, newMetafilePicture()); break;
    case PictureOnCopy::Text: SetClipboardData(CF_UNICODETEXT, newText()); break;
    }
    CloseClipboard();
}

} // namespace glintmark::windows::testing
