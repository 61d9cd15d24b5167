#pragma once
// The reader child's side: answers the program's requests about one document.

#include "drawn_picture_cache.h"
#include "format/document_model.h"
#include "format/picture_limits.h"
#include "picture/picture.h"
#include "picture_origin.h"
#include "platform/run_error.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>
#include <deque>
#include <optional>

namespace glintmark::reader {

using namespace glintmark::format;

// A framed reply; a picture's pixels follow its header unframed.
struct ChildReply {
    QByteArray bytes;
    QImage pixels;
};

class ReaderSession {
public:
    // missingFormats: raster formats this reader cannot decode (its image
    // plugins are missing); every document is then refused with the reason
    // rather than read with pictures lost.
    // pixelsInMemoryFiles: large pictures are decoded into memory files of
    // their own, to go to the program as those files (it talks on a socket).
    explicit ReaderSession(ReaderLimits limits, QStringList missingFormats = {}, bool pixelsInMemoryFiles = false);
    // Answers one request payload with a framed reply; sets quit on Quit.
    ChildReply answer(const QByteArray& request, bool& quit);
    // Draws the picture the program will most likely ask for next (the next
    // one in page and shape order) while the program writes the last one;
    // false when there is nothing more to draw ahead now.
    bool prepareNext();

private:
    // A picture by where it sits: inline 0 for the shape's own picture.
    struct PicturePlace {
        qint32 page = 0, shape = 0, inlineIndex = 0;
        bool operator==(const PicturePlace&) const = default;
    };
    ChildReply pictureAt(const PicturePlace& place, const PictureData& picture);
    // The next place with a picture after `place`, in the order pages, shapes
    // and their inline pictures are walked.
    std::optional<PicturePlace> placeAfter(const PicturePlace& place) const;

    ChildReply pictureReply(const PictureData& picture);
    // Whether a picture salvage found decodes whole, and is large enough to be one.
    bool salvagedWhole(const PictureData& picture);
    const ShapeModel* shapeAt(qint32 page, qint32 shape) const;
    // Why no document can be read when image plugins are missing.
    RunError incompleteReader(const QString& path) const;

    ReaderLimits limits_;
    QStringList missingFormats_;
    bool pixelsInMemoryFiles_ = false;
    QString path_;
    quint8 details_ = 0; // what pictures bring besides pixels: protocol::open_detail bits
    std::optional<DocumentModel> document_;
    QList<PictureData> salvaged_;
    // Pictures drawn ahead of the walk, in its order, and the next to draw.
    std::deque<std::pair<PicturePlace, ChildReply>> ahead_;
    qint64 aheadBytes_ = 0;
    std::optional<PicturePlace> next_;
    DrawnPictureCache drawnPictures_;
    StoredDigests storedDigests_; // the open document's
};

// A test's way to make a reader misbehave on chosen documents: called with
// each document's path before it is opened. The shipped reader sets none.
using BeforeOpen = void (*)(const QString& path);
void setBeforeOpen(BeforeOpen hook);

// Qt's notes (no runtime folder, a damaged picture's details) mean nothing
// to someone extracting pictures: a picture's decoding notes are kept as
// part of its reason should it fail, the rest are left out, and a fatal
// error is said on the standard error stream under the program's name.
void keepQtNotesForPictures(const char* program);

// Starts the GUI application drawing metafiles and fonts needs, once.
void ensureGuiApplication();
// Ends it while the rest of Qt is still there (a process that returns from
// main would otherwise end it among the last static objects, after what it needs).
void endGuiApplication();

} // namespace glintmark::reader
