#pragma once
// One look at a document decides what it is, from its first bytes and its
// container, before any reader of a generation sees it. "Not a Publisher
// document" and "damaged" are different answers: a real document cut short
// is damaged.

#include "document_bytes.h"

#include <QString>

namespace glintmark::format {

enum class Generation {
    NotPublisher,
    Publisher1,     // a flat file
    Publisher2To98, // 2.0, 3.0 (95), 97 and 98: the older Contents layout
    Publisher2000,  // the older Contents layout, with a text store of its own
    Publisher2002,  // 2002 to 2010: the Contents chunk directory and a drawing store
    Damaged,        // a compound file or Contents stream that is not whole
    UnknownVersion, // Publisher's Contents stream, in a layout no reader here knows
};

struct Detection {
    Generation generation = Generation::NotPublisher;
    QString versionName; // "Publisher 98", when the document says
};

Detection detectVersion(const DocumentBytes& document);

bool hasCompoundFileSignature(const QByteArray& file);

} // namespace glintmark::format
