// Draws an enhanced metafile with GDI itself (PlayEnhMetaFile) over white,
// at a chosen size, into a 24-bit BMP: how Windows draws it, to set the
// program's own player against. A test program only; it is never shipped.
// Usage: gdi_metafile_drawing IN.emf WIDTH HEIGHT OUT.bmp
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: gdi_metafile_drawing IN.emf WIDTH HEIGHT OUT.bmp\n");
        return 2;
    }
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    HENHMETAFILE metafile = GetEnhMetaFileA(argv[1]);
    if (!metafile || width <= 0 || height <= 0 || width > 20000 || height > 20000) {
        std::fprintf(stderr, "gdi_metafile_drawing: %s: cannot be played\n", argv[1]);
        return 1;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom row first, as a BMP file keeps it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC context = CreateCompatibleDC(nullptr);
    if (!section || !context || !bits)
        return 1;
    SelectObject(context, section);
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    std::memset(bits, 0xFF, stride * size_t(height));
    const RECT area{0, 0, width, height};
    const bool played = PlayEnhMetaFile(context, metafile, &area);
    GdiFlush();
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = DWORD(file.bfOffBits + stride * size_t(height));
    FILE* out = std::fopen(argv[4], "wb");
    const bool written = out && std::fwrite(&file, sizeof file, 1, out) == 1
        && std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1
        && std::fwrite(bits, stride * size_t(height), 1, out) == 1;
    const bool closed = out && std::fclose(out) == 0;
    DeleteDC(context);
    DeleteObject(section);
    DeleteEnhMetaFile(metafile);
    if (!played || !written || !closed) {
        std::fprintf(stderr, "gdi_metafile_drawing: %s: %s\n", argv[1],
                     played ? "cannot be written" : "GDI did not play it");
        return 1;
    }
    return 0;
}
