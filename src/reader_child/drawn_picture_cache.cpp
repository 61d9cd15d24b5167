#include "drawn_picture_cache.h"

namespace glintmark::reader {

using namespace glintmark::format;

DrawnPictureCache::Key DrawnPictureCache::keyOf(const PictureData& picture)
{
    // Only the address is held, not the data, so entries must be cleared before another document's
    // bytes can reuse it.
    return {picture.bytes.constData(), picture.bytes.size(), picture.kind,
            picture.frameInches,       picture.crop,         picture.appearance};
}

void DrawnPictureCache::expectPlacementsOf(const DocumentModel& document)
{
    std::unordered_set<const char*> placed;
    placedAgain_.emplace();
    auto count = [&](const PictureData& picture) {
        if (!picture.bytes.isEmpty() && !placed.insert(picture.bytes.constData()).second)
            placedAgain_->insert(picture.bytes.constData());
    };
    for (const PageModel& page : document.pages)
        for (const ShapeModel& shape : page.shapes) {
            if (shape.picture)
                count(*shape.picture);
            for (const PictureData& picture : shape.inlinePictures)
                count(picture);
        }
}

std::optional<QImage> DrawnPictureCache::find(const PictureData& picture)
{
    const Key key = keyOf(picture);
    const auto [first, last] = byBytes_.equal_range(key.bytes);
    for (auto it = first; it != last; ++it)
        if (it->second->first == key) {
            kept_.splice(kept_.begin(), kept_, it->second); // iterators stay valid
            return kept_.front().second;
        }
    return std::nullopt;
}

void DrawnPictureCache::keep(const PictureData& picture, const QImage& drawn)
{
    const qint64 size = drawn.sizeInBytes();
    // With a budget of 64 MiB the limit is 16 MiB: 2048 by 2048 pixels at 4 bytes each just fits.
    if (picture.bytes.isEmpty() || size > budget_ / 4)
        return; // one very large picture would push out everything else
    if (placedAgain_ && !placedAgain_->contains(picture.bytes.constData()))
        return;
    kept_.emplace_front(keyOf(picture), drawn);
    byBytes_.emplace(kept_.front().first.bytes, kept_.begin());
    held_ += size;
    while (held_ > budget_ && !kept_.empty()) {
        const auto oldest = std::prev(kept_.end());
        // Drawings of different size or crop can share one address, so only the entry for this
        // list node goes, and before the node itself, while its iterator is still valid.
        const auto [first, last] = byBytes_.equal_range(oldest->first.bytes);
        for (auto it = first; it != last; ++it)
            if (it->second == oldest) {
                byBytes_.erase(it);
                break;
            }
        held_ -= oldest->second.sizeInBytes();
        kept_.erase(oldest);
    }
}

} // namespace glintmark::reader
