#pragma once
// Pictures a document places more than once (a logo on every page, the same
// snowflake thirty times) are drawn once: the drawing is kept, within a
// budget, and given again for a placement that shows the same stored picture
// the same way.

#include "format/document_model.h"

#include <QImage>
#include <list>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace glintmark::reader {

using namespace glintmark::format;

class DrawnPictureCache {
public:
    explicit DrawnPictureCache(qint64 budgetBytes) : budget_(budgetBytes) { }

    // From now on only pictures this document places more than once are
    // kept: a picture placed once is never asked for again, and keeping it
    // would only take memory (thousands of them, in some documents).
    void expectPlacementsOf(const DocumentModel& document);

    // The drawing kept for this placement, if any.
    std::optional<QImage> find(const PictureData& picture);
    void keep(const PictureData& picture, const QImage& drawn);
    void clear()
    {
        kept_.clear();
        byBytes_.clear();
        held_ = 0;
        placedAgain_.reset();
    }

private:
    // A placement draws the same when it shows the same stored bytes (the
    // same data, which the document shares between its placements) at the
    // same size, crop and settings.
    struct Key {
        const char* bytes = nullptr;
        qsizetype size = 0;
        PictureKind kind = PictureKind::Unknown;
        QSizeF frameInches;
        QMarginsF crop;
        PictureAppearance appearance;
        bool operator==(const Key& other) const
        {
            return bytes == other.bytes && size == other.size && kind == other.kind && frameInches == other.frameInches
                && crop == other.crop && appearance == other.appearance;
        }
    };
    static Key keyOf(const PictureData& picture);

    qint64 budget_;
    qint64 held_ = 0;
    using Kept = std::list<std::pair<Key, QImage>>;
    Kept kept_; // most recently used first
    // The drawings of each stored picture, so that finding one does not
    // grow with the number kept (a document may hold thousands).
    std::unordered_multimap<const char*, Kept::iterator> byBytes_;
    // The stored pictures placed more than once, when the document is known.
    std::optional<std::unordered_set<const char*>> placedAgain_;
};

} // namespace glintmark::reader
