#include "emf_records.h"

namespace glintmark::render::emf {

std::optional<Header> readHeader(const ByteView& r)
{
    if (r.u32(0) != record::header || r.u32(40) != signature)
        return std::nullopt;
    const quint32 headerBytes = r.u32(4);
    Header h;
    h.bytes = r.u32(48);
    if (headerBytes < 88 || h.bytes < headerBytes || qsizetype(h.bytes) > r.size())
        return std::nullopt;
    const auto rect
        = [&](qsizetype at) { return QRect(QPoint(r.s32(at), r.s32(at + 4)), QPoint(r.s32(at + 8), r.s32(at + 12))); };
    h.bounds = rect(8);
    h.frame = rect(24);
    h.devicePixels = QSize(r.s32(72), r.s32(76));
    h.deviceMillimetres = QSize(r.s32(80), r.s32(84));
    h.firstRecord = qsizetype(headerBytes);
    return h;
}

} // namespace glintmark::render::emf
