#pragma once
// Reads pictures straight from a document's drawing store (Publisher 2002
// and later): one drawing per page, its shapes in order, each shape's
// picture taken from the picture index and the delay stream. Used when a
// document's Contents stream cannot be read but its drawings still can.

#include "format/document_model.h"

#include <QByteArray>

namespace glintmark::format {

DocumentModel readDrawingStore(const QByteArray& escherStream, const QByteArray& delayStream);
// How many shapes of the drawings name a picture: cheap, from the drawing
// stream alone.
int countPicturePlacements(const QByteArray& escherStream);

// The picture index: every entry's picture, in index order (an entry that
// cannot be read is an empty picture, keeping the numbering).
QList<PictureData> pictureIndex(const QByteArray& escherStream, const QByteArray& delayStream);

// One picture record (a BLIP) turned into its picture data: the uid and
// header skipped, metafiles inflated. Empty when malformed.
PictureData pictureFromBlip(const QByteArray& record);

} // namespace glintmark::format
