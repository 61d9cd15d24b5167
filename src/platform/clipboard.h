#pragma once
// The clipboard a run copies shapes to and the picture writer reads from.

#include "run_error.h"

#include <QImage>
#include <QPicture>
#include <QString>
#include <optional>

namespace glintmark {

// What a clipboard can hold: a bitmap, a vector picture (metafile), text, or
// nothing.
struct ClipboardContent {
    enum class Kind { Empty, Bitmap, Metafile, Text };
    Kind kind = Kind::Empty;
    QImage bitmap;
    QPicture metafile;
    QString text;

    static ClipboardContent ofBitmap(QImage image);
    static ClipboardContent ofMetafile(QPicture picture);
    static ClipboardContent ofText(QString text);
    bool isPicture() const { return kind == Kind::Bitmap || kind == Kind::Metafile; }
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The picture on the clipboard (format 0 lets the clipboard choose), an
    // empty optional when it holds no picture, error 521 when it is busy.
    virtual Result<std::optional<ClipboardContent>> picture(int format) = 0;
    virtual Status clear() = 0;
    virtual Status put(ClipboardContent content) = 0;
};

// A clipboard private to this process: a run never touches the user's own.
class PrivateClipboard final : public Clipboard {
public:
    Result<std::optional<ClipboardContent>> picture(int format) override;
    Status clear() override;
    Status put(ClipboardContent content) override;

private:
    ClipboardContent content_;
};

} // namespace glintmark
