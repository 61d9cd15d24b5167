#include "drawn_picture_cache.h"

namespace glintmark::reader {

DrawnPictureCache::Key DrawnPictureCache::keyOf(const PictureData& picture)
{
    return {picture.bytes.constData(), picture.bytes.size(), picture.kind,
            picture.frameInches,       picture.crop,         picture.appearance};
}

std::optional<QImage> DrawnPictureCache::find(const PictureData& picture)
{
    const Key key = keyOf(picture);
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->first == key) {
            kept_.splice(kept_.begin(), kept_, it);
            return kept_.front().second;
        }
    return std::nullopt;
}

void DrawnPictureCache::keep(const PictureData& picture, const QImage& drawn)
{
    const qint64 size = drawn.sizeInBytes();
    if (picture.bytes.isEmpty() || size > budget_ / 4)
        return; // one very large picture would push out everything else
    kept_.emplace_front(keyOf(picture), drawn);
    held_ += size;
    while (held_ > budget_ && !kept_.empty()) {
        held_ -= kept_.back().second.sizeInBytes();
        kept_.pop_back();
    }
}

} // namespace glintmark::reader
