// libFuzzer target: a document's bytes through the readers alone — the one
// look that decides the generation, that generation's own reader, and the
// careful path for what those cannot read whole. QtCore only, so it runs
// thousands of inputs a second.
#include "document/document_reader.h"
#include "format/summary_thumbnail.h"
#include "format/version_detection.h"

#include <cstdint>

using namespace glintmark::format;
using namespace glintmark::document;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)readDocumentBytes(bytes, QStringLiteral("fuzzed.pub"));
    const auto compound = hasCompoundFileSignature(bytes) ? CompoundFileReader::open(bytes) : std::nullopt;
    // The summary thumbnail's property set, read as the thumbnail tool reads it.
    (void)summaryThumbnail(compound ? compound->stream(QStringLiteral("\005SummaryInformation")) : bytes);
    return 0;
}
