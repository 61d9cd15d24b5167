#pragma once
// Little-endian reads from bytes held in memory, for the readers of
// documents' own structures. Reads are not checked: callers ask fits() first.

#include <QByteArray>
#include <QtEndian>

namespace glintmark::reader {

struct ByteView {
    const QByteArray& all;

    // Whether length bytes from at lie before end, and end within the bytes.
    bool fits(qsizetype at, qsizetype length, qsizetype end) const
    {
        return at >= 0 && length >= 0 && end <= all.size() && at <= end - length;
    }
    bool fits(qsizetype at, qsizetype length) const { return fits(at, length, all.size()); }

    quint8 u8(qsizetype at) const { return quint8(all.at(at)); }
    quint16 u16(qsizetype at) const { return qFromLittleEndian<quint16>(all.constData() + at); }
    qint16 s16(qsizetype at) const { return qFromLittleEndian<qint16>(all.constData() + at); }
    quint32 u32(qsizetype at) const { return qFromLittleEndian<quint32>(all.constData() + at); }
    qint32 s32(qsizetype at) const { return qFromLittleEndian<qint32>(all.constData() + at); }
};

} // namespace glintmark::reader
