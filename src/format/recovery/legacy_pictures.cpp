#include "legacy_pictures.h"

#include <QtEndian>

namespace glintmark::format {

namespace {

bool looksLikeWmf(const char* p, qsizetype available)
{
    if (available < 18)
        return false;
    const quint16 type = qFromLittleEndian<quint16>(p);
    const quint16 header = qFromLittleEndian<quint16>(p + 2);
    const quint16 version = qFromLittleEndian<quint16>(p + 4);
    return (type == 1 || type == 2) && header == 9 && (version == 0x0300 || version == 0x0100);
}

} // namespace

QList<PictureData> framedMetafiles(const QByteArray& contents)
{
    QList<PictureData> found;
    const QByteArray frame("\x21\x00\x00\x08", 4);
    qsizetype at = 0;
    while ((at = contents.indexOf(frame, at)) >= 0 && found.size() < 100000) {
        if (at + 8 > contents.size())
            break;
        const quint32 length = qFromLittleEndian<quint32>(contents.constData() + at + 4);
        const qsizetype data = at + 8;
        if (length >= 18 && qint64(data) + length <= contents.size()
            && looksLikeWmf(contents.constData() + data, length)) {
            PictureData picture;
            picture.kind = PictureKind::Wmf;
            picture.bytes = contents.mid(data, length);
            found.append(picture);
            at = data + length;
        } else {
            at += 4;
        }
    }
    return found;
}

QList<PictureData> scannedPictures(const QByteArray& file)
{
    QList<PictureData> found;
    const char* p = file.constData();
    for (qsizetype at = 0; at + 18 <= file.size() && found.size() < 100000; ++at) {
        if (p[at] == 0x01 && p[at + 1] == 0x00 && p[at + 2] == 0x09 && p[at + 3] == 0x00 && p[at + 4] == 0x00
            && p[at + 5] == 0x03) {
            const qint64 bytes = qint64(qFromLittleEndian<quint32>(p + at + 6)) * 2;
            if (bytes >= 18 && at + bytes <= file.size()) {
                found.append({PictureKind::Wmf, file.mid(at, qsizetype(bytes)), {}});
                at += qsizetype(bytes) - 1;
            }
        } else if (p[at] == 'B' && p[at + 1] == 'M' && at + 18 <= file.size()
                   && qFromLittleEndian<quint32>(p + at + 14) == 40) {
            const quint32 bytes = qFromLittleEndian<quint32>(p + at + 2);
            if (bytes > 54 && qint64(at) + bytes <= file.size()) {
                found.append({PictureKind::Bmp, file.mid(at, qsizetype(bytes)), {}});
                at += qsizetype(bytes) - 1;
            }
        }
    }
    return found;
}

PictureData presentationPicture(const QByteArray& presentation)
{
    // Clipboard format (a marker and a format number), target device, aspect,
    // index, advise flags, reserved, width, height, size, then the data.
    if (presentation.size() < 40)
        return {};
    const char* p = presentation.constData();
    if (qFromLittleEndian<quint32>(p) != 0xFFFFFFFF)
        return {}; // a named clipboard format: nothing this program can draw
    const quint32 format = qFromLittleEndian<quint32>(p + 4);
    const quint32 deviceSize = qFromLittleEndian<quint32>(p + 8);
    if (deviceSize > quint32(presentation.size()))
        return {};
    const qint64 header = 8 + qint64(deviceSize < 4 ? 4 : deviceSize) + 4 * 4 + 4 * 3;
    if (header + 18 > presentation.size())
        return {};
    const quint32 size = qFromLittleEndian<quint32>(p + header - 4);
    const qsizetype data = qsizetype(header);
    const qsizetype available = std::min<qint64>(size, presentation.size() - data);
    switch (format) {
    case 3: // a metafile picture: the metafile itself, right there or after a small picture header
        for (qsizetype skip : {qsizetype(0), qsizetype(8)})
            if (looksLikeWmf(p + data + skip, available - skip))
                return {PictureKind::Wmf, presentation.mid(data + skip, available - skip)};
        return {};
    case 8: // a device-independent bitmap
        if (available >= 40 && qFromLittleEndian<quint32>(p + data) == 40)
            return {PictureKind::Dib, presentation.mid(data, available)};
        return {};
    case 14: // an enhanced metafile
        if (sniffPictureKind(presentation.mid(data, 44)) == PictureKind::Emf)
            return {PictureKind::Emf, presentation.mid(data, available)};
        return {};
    default: return {};
    }
}

} // namespace glintmark::format
