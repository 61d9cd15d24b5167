#include "repeat_index.h"

namespace glintmark::cli {

QByteArray RepeatIndex::keyOf(const PictureOrigin& origin, FileFormat format)
{
    if (origin.storedDigest.isEmpty())
        return {};
    // As stored, the bytes alone decide; drawn, so does how the frame draws
    // them, and in a format without transparency what it may be laid on.
    if (format == FileFormat::Original && !origin.originalExtension.isEmpty())
        return origin.storedDigest;
    const QByteArray beneath
        = format != FileFormat::Png && origin.backdrop ? '\n' + QByteArray::number(*origin.backdrop, 16) : QByteArray();
    return origin.storedDigest + '\n' + origin.look.toUtf8() + beneath;
}

// The zero wait keeps this from blocking: a write still under way, or an entry without a future,
// counts as not failed.
bool RepeatIndex::failed(const EarlierFile& file)
{
    return file.written.valid() && file.written.wait_for(std::chrono::seconds(0)) == std::future_status::ready
        && !file.written.get();
}

std::optional<EarlierFile> RepeatIndex::earlier(const PictureOrigin& origin, FileFormat format) const
{
    const QByteArray key = keyOf(origin, format);
    if (key.isEmpty())
        return std::nullopt;
    const auto found = files_.constFind(key);
    if (found == files_.constEnd() || failed(*found))
        return std::nullopt;
    return *found;
}

void RepeatIndex::remember(const PictureOrigin& origin, FileFormat format, const QString& file,
                           const std::shared_future<Status>& written)
{
    const QByteArray key = keyOf(origin, format);
    if (key.isEmpty())
        return;
    // The first file stays the one repeats point to; it is replaced only if its write failed.
    const auto found = files_.constFind(key);
    if (found == files_.constEnd() || failed(*found))
        files_.insert(key, {file, written});
}

} // namespace glintmark::cli
