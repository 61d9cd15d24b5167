#pragma once
// The system clipboard, as Publisher's Copy leaves a picture on it: opened
// with a window of our own as owner (a message-only window), read in the
// first graphic format it offers, and emptied after each picture.

#include "clipboard_picture.h"

#include <optional>

namespace glintmark::windows {

class SystemClipboard {
public:
    // Every open is tried up to `attempts` times in a row, with no pause:
    // another program may hold the clipboard for a moment.
    explicit SystemClipboard(int attempts = 1000);
    ~SystemClipboard();
    SystemClipboard(const SystemClipboard&) = delete;
    SystemClipboard& operator=(const SystemClipboard&) = delete;

    // The picture in the first of bitmap, device-independent bitmap, enhanced
    // metafile, metafile that the clipboard offers; none when it holds no
    // picture; error 521 when it could not be opened.
    Outcome<std::optional<ClipboardPicture>> takePicture();
    // Empties it; error 521 when it could not be opened.
    Done clear();
    // Leaves a bitmap there (the clipboard takes it); error 521 when busy.
    Done putBitmap(UniqueBitmap bitmap);
    // How many opens the last call tried.
    int attemptsUsed() const { return attemptsUsed_; }

private:
    bool open();

    HWND owner_ = nullptr;
    int attempts_;
    int attemptsUsed_ = 0;
};

} // namespace glintmark::windows
