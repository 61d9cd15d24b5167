#pragma once
// The one way the readers touch a document's bytes: little-endian reads
// through a bounded view. Every read is checked here; a read that does not
// fit gives zero (or the fallback asked for), never bytes from outside.

#include <QByteArray>
#include <QtEndian>

namespace glintmark::format {

struct ByteView {
    const QByteArray& all;

    qsizetype size() const { return all.size(); }
    // Whether length bytes from at lie before end, and end within the bytes.
    bool fits(qsizetype at, qsizetype length, qsizetype end) const
    {
        return at >= 0 && length >= 0 && end <= all.size() && at <= end - length;
    }
    bool fits(qsizetype at, qsizetype length) const { return fits(at, length, all.size()); }

    quint8 u8(qsizetype at) const { return fits(at, 1) ? quint8(all.at(at)) : 0; }
    quint16 u16(qsizetype at) const { return read<quint16>(at, 0); }
    qint16 s16(qsizetype at) const { return read<qint16>(at, 0); }
    quint32 u32(qsizetype at) const { return read<quint32>(at, 0); }
    qint32 s32(qsizetype at) const { return read<qint32>(at, 0); }
    // A 32-bit value, or `missing` when it does not fit (tables that use
    // zero as a real value).
    quint32 u32Or(qsizetype at, quint32 missing) const { return read<quint32>(at, missing); }

    // length bytes from at, sharing the view's memory (valid while it lives);
    // empty when they do not fit.
    QByteArray slice(qsizetype at, qsizetype length) const
    {
        return fits(at, length) ? QByteArray::fromRawData(all.constData() + at, length) : QByteArray();
    }

private:
    template <typename T> T read(qsizetype at, T missing) const
    {
        return fits(at, qsizetype(sizeof(T))) ? qFromLittleEndian<T>(all.constData() + at) : missing;
    }
};

} // namespace glintmark::format
