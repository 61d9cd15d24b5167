// Records an enhanced metafile through GDI itself, using the records
// Publisher's metafiles hold beyond plain polygons: map modes and world
// transforms, arcs, pies and chords, rounded rectangles, hatched brushes,
// wide and dashed pens, paths, clipping, a bitmap and text. A test program
// only; it is never shipped. Usage: gdi_metafile_recording OUT.emf
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gdi_metafile_recording OUT.emf\n");
        return 2;
    }
    // A frame of 60 by 40 millimetres.
    const RECT frame{0, 0, 6000, 4000};
    HDC dc = CreateEnhMetaFileA(nullptr, argv[1], &frame, "glintmark\0records\0");
    if (!dc)
        return 1;
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 600, 400, nullptr);
    SetViewportExtEx(dc, GetDeviceCaps(dc, HORZRES) * 60 / GetDeviceCaps(dc, HORZSIZE),
                     GetDeviceCaps(dc, VERTRES) * 40 / GetDeviceCaps(dc, VERTSIZE), nullptr);

    HBRUSH red = CreateSolidBrush(RGB(220, 40, 30));
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(20, 90, 200));
    HPEN wide = CreatePen(PS_SOLID, 8, RGB(10, 120, 40));
    HPEN dashed = CreatePen(PS_DASH, 0, RGB(0, 0, 0));
    LOGBRUSH flat{BS_SOLID, RGB(120, 0, 160), 0};
    HPEN capped = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 12, &flat, 0, nullptr);

    SelectObject(dc, red);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, 10, 10, 110, 80);
    RoundRect(dc, 130, 10, 230, 80, 30, 20);
    Ellipse(dc, 250, 10, 350, 80);
    Pie(dc, 370, 10, 470, 90, 470, 50, 420, 10);
    Chord(dc, 480, 10, 590, 90, 480, 50, 590, 50);

    SelectObject(dc, hatch);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(250, 240, 200));
    SelectObject(dc, wide);
    const POINT triangle[] = {{20, 190}, {100, 110}, {180, 190}};
    Polygon(dc, triangle, 3);
    SelectObject(dc, dashed);
    SetBkMode(dc, TRANSPARENT);
    MoveToEx(dc, 200, 110, nullptr);
    LineTo(dc, 300, 190);
    Arc(dc, 310, 110, 410, 190, 410, 150, 310, 150);
    SelectObject(dc, capped);
    const POINT zigzag[] = {{430, 180}, {470, 120}, {510, 180}, {550, 120}};
    Polyline(dc, zigzag, 4);

    // A path: a star-like figure with a curve, filled and outlined.
    SelectObject(dc, red);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    BeginPath(dc);
    MoveToEx(dc, 20, 300, nullptr);
    LineTo(dc, 80, 220);
    const POINT curve[] = {{120, 200}, {160, 300}, {180, 300}};
    PolyBezierTo(dc, curve, 3);
    CloseFigure(dc);
    EndPath(dc);
    StrokeAndFillPath(dc);

    // Clipped: a wide ellipse seen only through a rectangle.
    SaveDC(dc);
    IntersectClipRect(dc, 220, 220, 300, 300);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, 200, 240, 400, 290);
    RestoreDC(dc, -1);

    // A turned square through the world transform.
    SetGraphicsMode(dc, GM_ADVANCED);
    XFORM turn{0.866f, 0.5f, -0.5f, 0.866f, 360.0f, 220.0f};
    SetWorldTransform(dc, &turn);
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
    Rectangle(dc, 0, 0, 50, 50);
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    SetGraphicsMode(dc, GM_COMPATIBLE);

    // A bitmap of four colours, stretched.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    const unsigned pixels[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFF00};
    StretchDIBits(dc, 450, 220, 120, 80, 0, 0, 2, 2, pixels, &info, DIB_RGB_COLORS, SRCCOPY);

    // Text at its baseline, centred, and a line of text in a box.
    HFONT font = CreateFontA(-30, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Arial");
    SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 60, 140));
    SetTextAlign(dc, TA_BASELINE | TA_CENTER);
    TextOutA(dc, 300, 350, "Glintmark", 9);
    // A serif face, named as Windows documents name it.
    HFONT serif = CreateFontA(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0,
                              "Times New Roman");
    SelectObject(dc, serif);
    TextOutA(dc, 300, 390, "Pictures, whole", 15);

    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    DeleteObject(red);
    DeleteObject(hatch);
    DeleteObject(wide);
    DeleteObject(dashed);
    DeleteObject(capped);
    DeleteObject(font);
    DeleteObject(serif);
    if (!metafile)
        return 1;
    DeleteEnhMetaFile(metafile);
    return 0;
}
