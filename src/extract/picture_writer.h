#pragma once
// Takes the picture a shape's Copy left on the clipboard and writes it as a
// JPEG or a BMP file. A shape that gives no picture simply gives no file; a
// picture that could not be written is told to the caller, with the error.

#include "output_options.h"
#include "platform/clipboard.h"
#include "platform/event_loop.h"

#include <QImage>
#include <functional>

namespace glintmark {

// What became of one shape's picture.
struct WriteOutcome {
    enum class Kind { Written, NoPicture, Failed };
    Kind kind = Kind::NoPicture;
    RunError error; // when Failed
};

class PictureWriter {
public:
    static constexpr int maxClipboardAttempts = 1000;
    static constexpr int maxBusyRetries = 1000;
    static constexpr double busyPauseSeconds = 0.1;
    // Pictures this large are encoded beside the window's loop.
    static constexpr qint64 largePicturePixels = 1'000'000;

    PictureWriter(Clipboard& clipboard, const OutputOptions& options, Clock& clock, EventLoop& loop)
        : clipboard_(clipboard), options_(options), clock_(clock), loop_(loop)
    {
    }

    // Called with each file written, after it is complete under its name.
    void onWritten(std::function<void(const QString&)> callback) { written_ = std::move(callback); }
    // Called with every name the writer is asked to write, before it tries.
    void onAttempt(std::function<void(const QString&)> callback) { attempt_ = std::move(callback); }

    // `SaveClipboardPicture`: writes the clipboard's picture to name.
    WriteOutcome saveClipboardPicture(const QString& name, bool jpeg);

    // `SavePictureAsJPG`: error 5 "Cannot save the image. GDI+ Error:<status>".
    static Status savePictureAsJpg(const QImage& picture, const QString& name, int quality);
    static Status savePictureAsBmp(const QImage& picture, const QString& name);

    // A vector picture becomes pixels at its own size; bitmaps lose any
    // transparency over white, as a copied picture has none.
    static QImage toBitmap(const ClipboardContent& picture);

private:
    // `GetClipboardPicture`: error 521 only when every attempt found it busy.
    Result<std::optional<ClipboardContent>> clipboardPicture(int format);
    // `ClearClipboard`: error 521 only when every attempt found it busy.
    Status clearClipboard();

    Clipboard& clipboard_;
    const OutputOptions& options_;
    Clock& clock_;
    EventLoop& loop_;
    std::function<void(const QString&)> written_;
    std::function<void(const QString&)> attempt_;
};

} // namespace glintmark
