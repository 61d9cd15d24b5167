// libFuzzer target: a document's bytes through the format library alone, the
// one look that decides the generation and that generation's own reader
// (libmspub, a library of its own, is left to the reader target). QtCore only,
// so it runs thousands of inputs a second.
#include "format/publisher1/publisher_1.h"
#include "format/publisher2002/publisher_2002.h"
#include "format/publisher98/publisher_98.h"
#include "format/summary_thumbnail.h"
#include "format/version_detection.h"

#include <cstdint>

using namespace glintmark::reader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto compound = hasCompoundFileSignature(bytes) ? CompoundFileReader::open(bytes) : std::nullopt;
    const DocumentBytes document = documentBytes(bytes, compound);
    switch (detectVersion(document).generation) {
    case Generation::Publisher1: (void)readPublisher1(document); break;
    case Generation::Publisher2To98: (void)readPublisher98(document); break;
    case Generation::Publisher2002: (void)readPublisher2002(document); break;
    default: break;
    }
    // The summary thumbnail's property set, read as the thumbnail tool reads it.
    (void)summaryThumbnail(compound ? compound->stream(QStringLiteral("\005SummaryInformation")) : bytes);
    return 0;
}
