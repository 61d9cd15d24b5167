/*
 * Copies a picture out of the Windows clipboard, empties the clipboard or places a bitmap on it.
 * takePicture, clear and putBitmap first go through open(), which retries in a row, and close the
 * clipboard before they return; when no try succeeds they hand back the busy error and leave the
 * contents alone. The copy functions turn the clipboard's handle into a picture the caller owns,
 * so the result stays valid after CloseClipboard.
 */
#include "system_clipboard.h"

#include "message_window.h"

#include <cstring>

namespace glintmark::windows {
namespace {

AutomationError clipboardBusy()
{
    return {error_number::clipboardBusy, L"Can't open Clipboard"};
}

// Copies, because what the clipboard holds stays the clipboard's.
std::optional<ClipboardPicture> copyBitmap(HANDLE data)
{
    // Zero for width and height keeps the size of the source. The copy is made a DIB section,
    // whose pixels can be reached in memory.
    auto* copied = static_cast<HBITMAP>(CopyImage(data, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!copied)
        return std::nullopt;
    ClipboardPicture picture;
    picture.format = ClipboardFormat::Bitmap;
    picture.bitmap.reset(copied);
    return picture;
}

std::optional<ClipboardPicture> copyPackedBitmap(HANDLE data)
{
    const SIZE_T size = GlobalSize(data);
    const void* bytes = GlobalLock(data);
    if (!bytes)
        return std::nullopt;
    ClipboardPicture picture;
    picture.format = ClipboardFormat::DeviceIndependentBitmap;
    // GlobalSize may report more than was asked for at allocation, so the buffer can end in a few
    // bytes that belong to no pixel.
    picture.packedBitmap.resize(size);
    std::memcpy(picture.packedBitmap.data(), bytes, size);
    GlobalUnlock(data);
    return picture;
}

std::optional<ClipboardPicture> copyEnhancedMetafile(HANDLE data)
{
    HENHMETAFILE copied = CopyEnhMetaFileW(static_cast<HENHMETAFILE>(data), nullptr);
    if (!copied)
        return std::nullopt;
    ClipboardPicture picture;
    picture.format = ClipboardFormat::EnhancedMetafile;
    picture.enhancedMetafile.reset(copied);
    return picture;
}

std::optional<ClipboardPicture> copyMetafile(HANDLE data)
{
    const auto* description = static_cast<const METAFILEPICT*>(GlobalLock(data));
    if (!description)
        return std::nullopt;
    ClipboardPicture picture;
    picture.format = ClipboardFormat::Metafile;
    picture.mapMode = description->mm;
    picture.widthHimetric = description->xExt;
    picture.heightHimetric = description->yExt;
    HMETAFILE copied = CopyMetaFileW(description->hMF, nullptr);
    // The description lies inside the locked block, so it is unlocked only after the last read
    // from it, and before the check so that a failed copy unlocks it too.
    GlobalUnlock(data);
    if (!copied)
        return std::nullopt;
    picture.metafile.reset(copied);
    return picture;
}

} // namespace

// A count below 1 becomes 1, so open() makes at least one try: 0 and -5 both give 1.
SystemClipboard::SystemClipboard(int attempts) : owner_(newMessageWindow()), attempts_(attempts < 1 ? 1 : attempts) { }

SystemClipboard::~SystemClipboard()
{
    if (owner_)
        DestroyWindow(owner_);
}

bool SystemClipboard::open()
{
    attemptsUsed_ = 0;
    while (attemptsUsed_ < attempts_) {
        ++attemptsUsed_;
        if (OpenClipboard(owner_))
            return true;
    }
    return false;
}

Outcome<std::optional<ClipboardPicture>> SystemClipboard::takePicture()
{
    if (!open())
        return clipboardBusy();
    std::optional<ClipboardPicture> picture;
    if (HANDLE data = GetClipboardData(CF_BITMAP))
        picture = copyBitmap(data);
    else if (HANDLE data = GetClipboardData(CF_DIB))
        picture = copyPackedBitmap(data);
    else if (HANDLE data = GetClipboardData(CF_ENHMETAFILE))
        picture = copyEnhancedMetafile(data);
    else if (HANDLE data = GetClipboardData(CF_METAFILEPICT))
        picture = copyMetafile(data);
    CloseClipboard();
    return picture;
}

Done SystemClipboard::clear()
{
    if (!open())
        return clipboardBusy();
    EmptyClipboard();
    CloseClipboard();
    return {};
}

Done SystemClipboard::putBitmap(UniqueBitmap bitmap)
{
    if (!open())
        return clipboardBusy();
    // Emptying also makes owner_ the clipboard's owner, which has to come before SetClipboardData.
    EmptyClipboard();
    if (SetClipboardData(CF_BITMAP, bitmap.get()))
        bitmap.release(); // the clipboard's now
    CloseClipboard();
    return {};
}

} // namespace glintmark::windows
