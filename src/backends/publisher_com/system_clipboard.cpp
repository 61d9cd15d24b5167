/*
 * Turns the picture on the Windows clipboard into a QImage-backed ClipboardContent, and puts
 * bitmaps there the other way round. Reading goes in stages, take, draw as a bitmap handle,
 * convert to an image, and the first that fails ends the call. Outcomes of the windows layer
 * become the engine's Result and Status on the way out.
 */
#include "system_clipboard.h"

#include "platform/windows_run_error.h"
#include "windows/system_clipboard.h"

namespace glintmark::publisher_com {

// The engine tries each open many times itself, so the layer tries once.
struct SystemClipboard::Native {
    windows::SystemClipboard clipboard{1};
};

SystemClipboard::SystemClipboard() : native_(std::make_unique<Native>()) { }

SystemClipboard::~SystemClipboard() = default;

Result<std::optional<ClipboardContent>> SystemClipboard::picture(int /*format: the clipboard chooses*/)
{
    windows::Outcome<std::optional<windows::ClipboardPicture>> taken = native_->clipboard.takePicture();
    if (!taken)
        return runErrorOf(taken.error());
    // Nothing to take is a success with an empty optional, which callers can tell from a failed
    // read.
    if (!taken.value())
        return std::optional<ClipboardContent>();
    windows::Outcome<windows::UniqueBitmap> drawn = windows::drawAsBitmap(*taken.value());
    if (!drawn)
        return runErrorOf(drawn.error());
    // fromHBITMAP copies the pixels, so the image stays valid after `drawn` frees its handle.
    QImage image = QImage::fromHBITMAP(drawn.value().get());
    if (image.isNull())
        return errors::invalidPropertyValue();
    return std::optional<ClipboardContent>(ClipboardContent::ofBitmap(std::move(image)));
}

Status SystemClipboard::clear()
{
    return statusOf(native_->clipboard.clear());
}

Status SystemClipboard::put(ClipboardContent content)
{
    if (content.kind != ClipboardContent::Kind::Bitmap || content.bitmap.isNull())
        return errors::invalidPropertyValue();
    windows::UniqueBitmap bitmap(content.bitmap.toHBITMAP());
    if (!bitmap)
        return errors::invalidPropertyValue();
    return statusOf(native_->clipboard.putBitmap(std::move(bitmap)));
}

} // namespace glintmark::publisher_com
