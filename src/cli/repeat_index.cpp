#include "repeat_index.h"

namespace glintmark::cli {

QByteArray RepeatIndex::keyOf(const PictureOrigin& origin, FileFormat format)
{
    if (origin.storedDigest.isEmpty())
        return {};
    // As stored, the bytes alone decide; drawn, so does how the frame draws them.
    if (format == FileFormat::Original && !origin.originalExtension.isEmpty())
        return origin.storedDigest;
    return origin.storedDigest + '\n' + origin.look.toUtf8();
}

std::optional<QString> RepeatIndex::earlier(const PictureOrigin& origin, FileFormat format) const
{
    const QByteArray key = keyOf(origin, format);
    if (key.isEmpty())
        return std::nullopt;
    const auto found = files_.constFind(key);
    return found == files_.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

void RepeatIndex::remember(const PictureOrigin& origin, FileFormat format, const QString& file)
{
    const QByteArray key = keyOf(origin, format);
    if (!key.isEmpty() && !files_.contains(key))
        files_.insert(key, file);
}

} // namespace glintmark::cli
