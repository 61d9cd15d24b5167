#include "publisher_clipboard.h"

#include "platform/windows_run_error.h"
#include "windows/system_clipboard.h"

namespace glintmark::publisher_com {

// The engine tries each open many times itself, so the layer tries once.
struct PublisherClipboard::Native {
    windows::SystemClipboard clipboard{1};
};

PublisherClipboard::PublisherClipboard() : native_(std::make_unique<Native>()) { }

PublisherClipboard::~PublisherClipboard() = default;

Result<std::optional<Picture>> PublisherClipboard::picture()
{
    windows::Outcome<std::optional<windows::ClipboardPicture>> taken = native_->clipboard.takePicture();
    if (!taken)
        return runErrorOf(taken.error());
    if (!taken.value())
        return std::optional<Picture>();
    windows::Outcome<windows::UniqueBitmap> drawn = windows::drawAsBitmap(*taken.value());
    if (!drawn)
        return runErrorOf(drawn.error());
    QImage image = QImage::fromHBITMAP(drawn.value().get());
    if (image.isNull())
        return errors::invalidPropertyValue();
    return std::optional<Picture>(Picture::ofBitmap(std::move(image)));
}

Status PublisherClipboard::clear()
{
    return statusOf(native_->clipboard.clear());
}

} // namespace glintmark::publisher_com
