#pragma once
// How large a picture, how long a document and how much memory one reader
// child may take.

#include <QtGlobal>

namespace glintmark::format {

struct ReaderLimits {
    int secondsPerDocument = 60;
    qint64 memoryBytes = qint64(2) << 30;
    int maxSide = 20000;
    qint64 maxPixels = 200'000'000;
    // Vector pictures are drawn at their placed size, at most this many
    // pixels on their longer side.
    int maxVectorSide = 4096;
};

} // namespace glintmark::format
