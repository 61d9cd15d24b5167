#pragma once
// The reader child's side: answers the program's requests about one document.

#include "format/document_model.h"
#include "format/picture_limits.h"
#include "platform/clipboard.h"

#include <QByteArray>
#include <QImage>
#include <optional>

namespace glintmark::reader {

// A framed reply; a picture's pixels follow its header unframed.
struct ChildReply {
    QByteArray bytes;
    QImage pixels;
};

class ReaderSession {
public:
    explicit ReaderSession(ReaderLimits limits) : limits_(limits) { }
    // Answers one request payload with a framed reply; sets quit on Quit.
    ChildReply answer(const QByteArray& request, bool& quit);

private:
    ChildReply pictureReply(const PictureData& picture);
    PictureOrigin originOf(const PictureData& picture) const;
    const ShapeModel* shapeAt(qint32 page, qint32 shape) const;

    ReaderLimits limits_;
    QString path_;
    quint8 details_ = 0; // what pictures bring besides pixels: protocol::open_detail bits
    std::optional<DocumentModel> document_;
    QList<PictureData> salvaged_;
};

// The child's main loop over standard input and output.
int runReaderChild(int argc, char** argv);

} // namespace glintmark::reader
