// Enhanced metafiles played by GDI itself, into a bitmap section of the
// chosen size on white.
#include "emf_drawing.h"

#include <cstring>
#include <windows.h>

namespace glintmark::reader {

QImage drawEnhancedMetafile(const QByteArray& bytes, QSize size)
{
    HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.constData()));
    if (!metafile)
        return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size.width();
    info.bmiHeader.biHeight = -size.height(); // top row first, as QImage keeps it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC context = section ? CreateCompatibleDC(nullptr) : nullptr;
    QImage image;
    if (context && bits) {
        HGDIOBJ previous = SelectObject(context, section);
        std::memset(bits, 0xFF, size_t(size.width()) * size_t(size.height()) * 4);
        const RECT area{0, 0, size.width(), size.height()};
        if (PlayEnhMetaFile(context, metafile, &area)) {
            GdiFlush();
            // The section's rows are those of an RGB32 image, but GDI leaves
            // the fourth byte of what it draws at 0; RGB32 wants it at 255.
            image = QImage(static_cast<const uchar*>(bits), size.width(), size.height(), QImage::Format_RGB32).copy();
            for (int y = 0; y < image.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    row[x] |= 0xFF000000u;
            }
        }
        SelectObject(context, previous);
    }
    if (context)
        DeleteDC(context);
    if (section)
        DeleteObject(section);
    DeleteEnhMetaFile(metafile);
    return image;
}

} // namespace glintmark::reader
