// Enhanced metafiles played by GDI itself, into a bitmap section of the
// chosen size. GDI draws without transparency, so the metafile is played
// twice, over white and over black: where both agree the art is opaque,
// where they differ by the whole range nothing was drawn, and between the
// two lies how much of the background shows through. What it leaves
// undrawn is so clear, as the other builds' drawing leaves it.
#include "emf_drawing.h"

#include <algorithm>
#include <cstring>
#include <windows.h>

namespace glintmark::render {

namespace {

// The metafile played over a background of one grey level (0 or 255).
QImage playOver(HENHMETAFILE metafile, QSize size, unsigned char background)
{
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
        std::memset(bits, background, size_t(size.width()) * size_t(size.height()) * 4);
        const RECT area{0, 0, size.width(), size.height()};
        if (PlayEnhMetaFile(context, metafile, &area)) {
            GdiFlush();
            // The section's rows are those of an RGB32 image; the fourth
            // byte, which GDI leaves as it finds it, is not read.
            image = QImage(static_cast<const uchar*>(bits), size.width(), size.height(), QImage::Format_RGB32).copy();
        }
        SelectObject(context, previous);
    }
    if (context)
        DeleteDC(context);
    if (section)
        DeleteObject(section);
    return image;
}

} // namespace

QImage drawEnhancedMetafile(const QByteArray& bytes, QSize size)
{
    HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.constData()));
    if (!metafile)
        return {};
    const QImage overWhite = playOver(metafile, size, 0xFF);
    const QImage overBlack = overWhite.isNull() ? QImage() : playOver(metafile, size, 0x00);
    DeleteEnhMetaFile(metafile);
    if (overBlack.isNull())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    for (int y = 0; y < image.height(); ++y) {
        const auto* white = reinterpret_cast<const QRgb*>(overWhite.constScanLine(y));
        const auto* black = reinterpret_cast<const QRgb*>(overBlack.constScanLine(y));
        auto* shown = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // How much of the background shows: what white lends beyond black.
            const int through
                = std::clamp(std::max({qRed(white[x]) - qRed(black[x]), qGreen(white[x]) - qGreen(black[x]),
                                       qBlue(white[x]) - qBlue(black[x])}),
                             0, 255);
            const int alpha = 255 - through;
            // Over black the art lies as premultiplied colour does.
            shown[x] = qRgba(std::min(qRed(black[x]), alpha), std::min(qGreen(black[x]), alpha),
                             std::min(qBlue(black[x]), alpha), alpha);
        }
    }
    return image;
}

} // namespace glintmark::render
