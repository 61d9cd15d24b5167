#pragma once
// Pictures older documents (Publisher 2.0 to 2000) hold in places a reader
// can find without their page structures: metafiles framed inside the
// Contents stream, and the metafile pictures of embedded objects.

#include "format/document_model.h"

#include <QByteArray>
#include <QList>

namespace glintmark::format {

// Metafiles framed as 21 00 00 08 <length> in a Contents stream.
QList<PictureData> framedMetafiles(const QByteArray& contents);
// Pictures found by their own headers in a flat Publisher 1.0 file:
// Windows metafiles and bitmaps.
QList<PictureData> scannedPictures(const QByteArray& file);
// The picture an embedded object's presentation stream shows (a metafile,
// bitmap or enhanced metafile); empty when it holds none.
PictureData presentationPicture(const QByteArray& presentation);

} // namespace glintmark::format
