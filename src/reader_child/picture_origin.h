#pragma once
// What a reader child tells of a picture besides its pixels: its stored
// kind and file, what placed it and where, and whether its stored file can
// be written without decoding it.

#include "format/document_model.h"
#include "picture/picture.h"

#include <QHash>
#include <QPair>
#include <QSize>
#include <optional>

namespace glintmark::reader {

using namespace glintmark::format;

// The digests of one document's stored pictures: a picture placed several
// times, its bytes shared, is digested once.
class StoredDigests {
public:
    QByteArray of(const QByteArray& bytes);
    void clear() { byStorage_.clear(); }

private:
    // Keyed by where the bytes are kept; each entry holds its bytes, so that
    // the place is not used for others while it is a key.
    struct Entry {
        QByteArray bytes;
        QByteArray digest;
    };
    QHash<QPair<const char*, qsizetype>, Entry> byStorage_;
};

// The picture's origin; its stored file and digest as `details` (the
// protocol's open_detail bits) ask.
PictureOrigin pictureOrigin(const PictureData& picture, quint8 details, StoredDigests& digests);

// When a picture's stored file can be written without decoding it: the
// stored bytes check out by their own structure. The stored picture's pixel
// size, empty for a metafile; nothing when it must be decoded.
std::optional<QSize> storedFileCheck(const PictureData& picture);

} // namespace glintmark::reader
