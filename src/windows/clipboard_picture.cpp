/*
 * Redraws a clipboard picture into a new 32-bit bitmap. drawAsBitmap picks a drawing function by
 * format; each checks its source and size, makes a Canvas, draws on it and takes the bitmap out.
 * The source is only read and stays with the picture. A missing source, an unfit size and a failed
 * drawing call all give the same invalid picture error.
 */
#include "clipboard_picture.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace glintmark::windows {
namespace {

// Beyond this a picture is refused rather than allocated: a damaged size
// must not take the machine's memory.
constexpr LONG largestSide = 32767;
// In pixels: 16384 by 16384 just fits and takes 1 GiB at four bytes each.
constexpr std::int64_t largestArea = 256LL * 1024 * 1024;
constexpr int screenDotsPerInch = 96;
constexpr int himetricPerInch = 2540;

AutomationError invalidPicture()
{
    return {error_number::invalidPicture, L"Invalid picture"};
}

// A white 32-bit top-down bitmap section selected into a memory device context.
class Canvas {
public:
    // Leaves context_ null when a step fails, so callers have to ask ready() before drawing.
    Canvas(LONG width, LONG height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!bitmap_ || !bits)
            return;
        // Bytes of 0xFF make white, and 32-bit rows need no padding, so this covers the whole
        // bitmap.
        std::memset(bits, 0xFF, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        context_ = CreateCompatibleDC(nullptr);
        if (context_)
            previous_ = SelectObject(context_, bitmap_.get());
    }
    ~Canvas()
    {
        // The bitmap leaves the context before bitmap_ releases it, as GDI does not delete a
        // bitmap that is still selected. After take() the context is null and nothing is left to
        // do.
        if (context_) {
            SelectObject(context_, previous_);
            DeleteDC(context_);
        }
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool ready() const { return context_ != nullptr; }
    HDC context() const { return context_; }
    UniqueBitmap take()
    {
        // GDI may still hold drawing calls in a batch; flushing finishes them before the pixels
        // are read elsewhere. The bitmap then leaves the context, because it can be selected into
        // only one at a time.
        GdiFlush();
        if (context_) {
            SelectObject(context_, previous_);
            DeleteDC(std::exchange(context_, nullptr));
        }
        return std::move(bitmap_);
    }

private:
    UniqueBitmap bitmap_;
    HDC context_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

bool sizeFits(LONG width, LONG height)
{
    return width > 0 && height > 0 && width <= largestSide && height <= largestSide
        && static_cast<std::int64_t>(width) * height <= largestArea;
}

LONG himetricToPixels(LONG himetric)
{
    // Widened first so that the lowest LONG can be negated. Adding half the divisor rounds to
    // nearest: 1000 gives (96000 + 1270) / 2540 = 38, and a length under 14 gives 0.
    const std::int64_t magnitude = himetric < 0 ? -static_cast<std::int64_t>(himetric) : himetric;
    return static_cast<LONG>((magnitude * screenDotsPerInch + himetricPerInch / 2) / himetricPerInch);
}

Outcome<UniqueBitmap> drawBitmap(HBITMAP source)
{
    BITMAP shape{};
    if (!source || GetObjectW(source, sizeof shape, &shape) != sizeof shape || !sizeFits(shape.bmWidth, shape.bmHeight))
        return invalidPicture();
    Canvas canvas(shape.bmWidth, shape.bmHeight);
    HDC sourceContext = CreateCompatibleDC(nullptr);
    // The canvas cleans up after itself; the source context is a bare handle and has to be deleted
    // on each way out.
    if (!canvas.ready() || !sourceContext) {
        if (sourceContext)
            DeleteDC(sourceContext);
        return invalidPicture();
    }
    HGDIOBJ previous = SelectObject(sourceContext, source);
    const BOOL copied = BitBlt(canvas.context(), 0, 0, shape.bmWidth, shape.bmHeight, sourceContext, 0, 0, SRCCOPY);
    SelectObject(sourceContext, previous);
    DeleteDC(sourceContext);
    if (!copied)
        return invalidPicture();
    return canvas.take();
}

// Where a packed bitmap's pixels start, or 0 when its header is unusable.
std::size_t pixelOffset(const BITMAPINFOHEADER& header)
{
    if (header.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    // A count of 0 means a full table up to 8 bits: at 8 bits the pixels start at 40 + 256 * 4 =
    // 1064. After a 40-byte header BI_BITFIELDS adds three masks, 12 bytes; longer headers hold
    // the masks themselves.
    std::size_t colours = header.biClrUsed;
    if (colours == 0 && header.biBitCount <= 8)
        colours = std::size_t{1} << header.biBitCount;
    std::size_t offset = header.biSize + colours * sizeof(RGBQUAD);
    if (header.biSize == sizeof(BITMAPINFOHEADER) && header.biCompression == BI_BITFIELDS)
        offset += 3 * sizeof(DWORD);
    return offset;
}

Outcome<UniqueBitmap> drawPackedBitmap(const std::vector<std::byte>& packed)
{
    if (packed.size() < sizeof(BITMAPINFOHEADER))
        return invalidPicture();
    BITMAPINFOHEADER header;
    std::memcpy(&header, packed.data(), sizeof header);
    const LONG width = header.biWidth;
    const LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const std::size_t offset = pixelOffset(header);
    // An offset within the buffer keeps the subtraction below from wrapping around.
    if (offset == 0 || offset > packed.size() || !sizeFits(width, height))
        return invalidPicture();
    if (header.biCompression == BI_RGB || header.biCompression == BI_BITFIELDS) {
        // 10 pixels at 24 bits take (240 + 31) / 32 * 4 = 32 bytes a row. GDI is not told where
        // the buffer ends, so one too short for its rows is refused here.
        const std::size_t stride = ((static_cast<std::size_t>(width) * header.biBitCount + 31) / 32) * 4;
        if (header.biBitCount == 0 || packed.size() - offset < stride * static_cast<std::size_t>(height))
            return invalidPicture();
    }
    Canvas canvas(width, height);
    if (!canvas.ready())
        return invalidPicture();
    // The header keeps the sign of its height, so GDI places top-down and bottom-up rows correctly
    // although the canvas is sized by the magnitude.
    const auto* info = reinterpret_cast<const BITMAPINFO*>(packed.data());
    const int lines
        = SetDIBitsToDevice(canvas.context(), 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                            static_cast<UINT>(height), packed.data() + offset, info, DIB_RGB_COLORS);
    if (lines <= 0)
        return invalidPicture();
    return canvas.take();
}

Outcome<UniqueBitmap> drawEnhancedMetafile(HENHMETAFILE metafile)
{
    ENHMETAHEADER header{};
    if (!metafile || GetEnhMetaFileHeader(metafile, sizeof header, &header) == 0)
        return invalidPicture();
    LONG width = himetricToPixels(header.rclFrame.right - header.rclFrame.left);
    LONG height = himetricToPixels(header.rclFrame.bottom - header.rclFrame.top);
    if (width == 0 || height == 0) { // no frame: the bounds the records reach, in device pixels
        // Bounds include their last pixel, hence the 1: 0 to 99 is 100 wide. Both sides are
        // replaced even when just one was 0.
        width = header.rclBounds.right - header.rclBounds.left + 1;
        height = header.rclBounds.bottom - header.rclBounds.top + 1;
    }
    if (!sizeFits(width, height))
        return invalidPicture();
    Canvas canvas(width, height);
    if (!canvas.ready())
        return invalidPicture();
    // Playing into this rectangle scales the metafile's frame to the whole canvas.
    const RECT area{0, 0, width, height};
    if (!PlayEnhMetaFile(canvas.context(), metafile, &area))
        return invalidPicture();
    return canvas.take();
}

Outcome<UniqueBitmap> drawMetafile(const ClipboardPicture& picture)
{
    const LONG width = himetricToPixels(picture.widthHimetric);
    const LONG height = himetricToPixels(picture.heightHimetric);
    if (!picture.metafile || !sizeFits(width, height))
        return invalidPicture();
    Canvas canvas(width, height);
    if (!canvas.ready())
        return invalidPicture();
    // The metafile sets its own window; the viewport is the picture's size.
    SetMapMode(canvas.context(), static_cast<int>(picture.mapMode));
    // Only these two modes take a viewport size; the others have a fixed scale and ignore it. The
    // mode has to be set first, as a new context starts in MM_TEXT.
    if (picture.mapMode == MM_ANISOTROPIC || picture.mapMode == MM_ISOTROPIC)
        SetViewportExtEx(canvas.context(), width, height, nullptr);
    if (!PlayMetaFile(canvas.context(), picture.metafile.get()))
        return invalidPicture();
    return canvas.take();
}

} // namespace

Outcome<UniqueBitmap> drawAsBitmap(const ClipboardPicture& picture)
{
    switch (picture.format) {
    case ClipboardFormat::Bitmap: return drawBitmap(picture.bitmap.get());
    case ClipboardFormat::DeviceIndependentBitmap: return drawPackedBitmap(picture.packedBitmap);
    case ClipboardFormat::EnhancedMetafile: return drawEnhancedMetafile(picture.enhancedMetafile.get());
    case ClipboardFormat::Metafile: return drawMetafile(picture);
    }
    // Reached when format holds a value outside the enumeration.
    return invalidPicture();
}

} // namespace glintmark::windows
