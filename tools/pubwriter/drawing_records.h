#pragma once
// Office drawing records as a Publisher 2002+ document stores its pictures:
// the record header (version and instance, type, length), a picture's record
// in the delay stream, and its entry in the picture index.

#include "contents_bytes.h"
#include "publisher_document.h"

namespace glintmark::pubwriter {

void record(Bytes& out, quint16 version, quint16 instance, quint16 type, const QByteArray& contents);
QByteArray recordBytes(quint16 version, quint16 instance, quint16 type, const QByteArray& contents);

// One picture as it sits in the delay stream.
QByteArray blipRecord(const PictureDescription& picture, const QByteArray& uid);

// The picture index entry: 44 bytes, the picture itself in the delay stream.
QByteArray storeEntry(const PictureDescription& picture, const QByteArray& uid, quint32 size, quint32 delayOffset);

} // namespace glintmark::pubwriter
