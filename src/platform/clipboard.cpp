/*
 * Makes clipboard contents of a single kind and keeps one of them in this process's memory: put
 * replaces it, clear empties it, picture reads it.
 */
#include "clipboard.h"

#include <utility>

namespace glintmark {

ClipboardContent ClipboardContent::ofBitmap(QImage image)
{
    ClipboardContent c;
    c.kind = Kind::Bitmap;
    c.bitmap = std::move(image);
    return c;
}

ClipboardContent ClipboardContent::ofMetafile(QPicture picture)
{
    ClipboardContent c;
    c.kind = Kind::Metafile;
    c.metafile = std::move(picture);
    return c;
}

ClipboardContent ClipboardContent::ofText(QString text)
{
    ClipboardContent c;
    c.kind = Kind::Text;
    c.text = std::move(text);
    return c;
}

Result<std::optional<ClipboardContent>> PrivateClipboard::picture(int /*format*/)
{
    // Text or an empty clipboard is no failure: the caller gets a success holding an empty
    // optional.
    if (!content_.isPicture())
        return std::optional<ClipboardContent>();
    // Reading leaves the content in place, so the same picture can be read again until put or
    // clear.
    return std::optional<ClipboardContent>(content_);
}

Status PrivateClipboard::clear()
{
    content_ = ClipboardContent();
    return {};
}

Status PrivateClipboard::put(ClipboardContent content)
{
    content_ = std::move(content);
    return {};
}

} // namespace glintmark
