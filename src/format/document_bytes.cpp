#include "document_bytes.h"

namespace glintmark::format {

DocumentBytes documentBytes(const QByteArray& file, const std::optional<CompoundFileReader>& compound)
{
    if (!compound)
        return {file, nullptr, {}};
    return {file, &*compound, compound->stream(QStringLiteral("Contents"))};
}

} // namespace glintmark::format
