/*
 * Appends blocks and chunks to a Bytes buffer. Lengths go in as zero and are patched once fill()
 * has run, because the size is not known sooner.
 */
#include "contents_bytes.h"

#include <cmath>

namespace glintmark::pubwriter {

namespace {
constexpr quint32 emuPerInch = 914400;
} // namespace

quint32 emu(double inches)
{
    return quint32(qint32(std::lround(inches * emuPerInch)));
}

void integerBlock(Bytes& out, quint8 id, quint32 value)
{
    out.u8(id).u8(block::integer).u32(value);
}

void containerBlock(Bytes& out, quint8 id, quint8 type, const std::function<void(Bytes&)>& fill)
{
    out.u8(id).u8(type);
    const qsizetype lengthAt = out.data.size();
    out.u32(0);
    fill(out);
    // The length counts its own four bytes: a single six-byte integer block gives 10.
    out.patch32(lengthAt, quint32(out.data.size() - lengthAt));
}

QByteArray chunkOf(const std::function<void(Bytes&)>& fill)
{
    Bytes b;
    b.u32(0);
    fill(b);
    b.patch32(0, quint32(b.data.size()));
    return b.data;
}

} // namespace glintmark::pubwriter
