#include "salvage.h"

#include "format/container/byte_view.h"
#include "format/container/compound_file_reader.h"
#include "format/drawing/drawing_constants.h"
#include "format/drawing/drawing_records.h"
#include "format/drawing/drawing_store.h"

#include <QCryptographicHash>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace glintmark::format {

namespace {

// At most this many pictures from one file: a hostile file can look like
// many small ones.
constexpr int maxSalvaged = 10'000;

struct Found {
    qsizetype begin = 0, end = 0;
    PictureData picture;
};

bool isPictureRecord(quint16 type)
{
    using namespace drawing_record;
    return type == emf || type == wmf || type == pict || type == jpeg || type == png || type == dib || type == tiff
        || type == cmykJpeg;
}

// Office drawing picture records: version 0, a picture type, a length that fits.
void findDrawingRecords(const QByteArray& file, QList<Found>& found)
{
    const ByteView view{file};
    const char* data = file.constData();
    for (qsizetype at = 0; at + 8 <= file.size() && found.size() < maxSalvaged;) {
        // The record type's high byte is 0xF0: look for those only.
        const void* next = std::memchr(data + at + 3, 0xF0, size_t(file.size() - at - 3));
        if (!next)
            break;
        at = static_cast<const char*>(next) - data - 3;
        const quint16 type = view.u16(at + 2);
        const quint32 length = view.u32(at + 4);
        if ((view.u16(at) & 0xF) != 0 || !isPictureRecord(type) || length < 17 || !view.fits(at + 8, length)) {
            ++at;
            continue;
        }
        PictureData picture = pictureFromBlip(QByteArray::fromRawData(data + at, 8 + qsizetype(length)));
        if (picture.bytes.isEmpty() || picture.kind == PictureKind::Unknown) {
            ++at;
            continue;
        }
        found.append({at, at + 8 + qsizetype(length), std::move(picture)});
        at += 8 + qsizetype(length);
    }
}

// The end of the JPEG that starts at `at` (just past its end marker), or -1
// when it does not end within the file.
qsizetype jpegEnd(const QByteArray& file, qsizetype at)
{
    const ByteView view{file};
    qsizetype p = at + 2;
    for (int segments = 0; segments < 100'000; ++segments) {
        if (view.u8(p) != 0xFF || !view.fits(p, 2))
            return -1;
        const quint8 marker = view.u8(p + 1);
        if (marker == 0xFF) { // fill bytes
            ++p;
            continue;
        }
        if (marker == 0xD9)
            return p + 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            p += 2;
            continue;
        }
        if (!view.fits(p + 2, 2))
            return -1;
        const quint16 length = qFromBigEndian<quint16>(file.constData() + p + 2);
        if (length < 2)
            return -1;
        p += 2 + length;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data: runs until a marker that is not a stuffed byte or a restart.
        while (p + 1 < file.size()) {
            const void* ff = std::memchr(file.constData() + p, 0xFF, size_t(file.size() - p));
            if (!ff)
                return -1;
            p = static_cast<const char*>(ff) - file.constData();
            const quint8 after = view.u8(p + 1);
            if (after == 0x00 || (after >= 0xD0 && after <= 0xD7) || after == 0xFF) {
                p += after == 0xFF ? 1 : 2;
                continue;
            }
            break;
        }
    }
    return -1;
}

// PNG's chunk check; zlib's, which reads several bytes a step: a stored
// picture's chunks are checked before it is written as it was stored.
quint32 crc32Of(const char* data, qsizetype length)
{
    uLong crc = ::crc32(0L, Z_NULL, 0);
    for (qsizetype done = 0; done < length;) {
        const uInt step = uInt(std::min<qsizetype>(length - done, 1 << 30));
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(data + done), step);
        done += step;
    }
    return quint32(crc);
}

// The end of the PNG that starts at `at` (past its IEND chunk), or -1 when a
// chunk does not check out or the file ends first.
qsizetype pngEnd(const QByteArray& file, qsizetype at)
{
    const ByteView view{file};
    qsizetype p = at + 8;
    for (int chunks = 0; chunks < 1'000'000; ++chunks) {
        if (!view.fits(p, 12))
            return -1;
        const quint32 length = qFromBigEndian<quint32>(file.constData() + p);
        if (length > 0x7FFFFFFFu || !view.fits(p + 8, qsizetype(length) + 4))
            return -1;
        const quint32 crc = qFromBigEndian<quint32>(file.constData() + p + 8 + length);
        if (crc32Of(file.constData() + p + 4, qsizetype(length) + 4) != crc)
            return -1;
        const bool last = std::memcmp(file.constData() + p + 4, "IEND", 4) == 0;
        p += 12 + qsizetype(length);
        if (last)
            return p;
    }
    return -1;
}

bool insideFound(const QList<Found>& found, qsizetype at)
{
    for (const Found& f : found)
        if (at >= f.begin && at < f.end)
            return true;
    return false;
}

// Loose JPEG and PNG files, outside the drawing records already found.
void findFiles(const QByteArray& file, QList<Found>& found)
{
    const QList<Found> records = found;
    const char* data = file.constData();
    static const char pngSignature[] = "\x89PNG\r\n\x1A\n";
    for (qsizetype at = 0; at + 8 <= file.size() && found.size() < maxSalvaged;) {
        const quint8 byte = quint8(data[at]);
        if (byte == 0xFF && quint8(data[at + 1]) == 0xD8 && quint8(data[at + 2]) == 0xFF && !insideFound(records, at)) {
            const qsizetype end = jpegEnd(file, at);
            if (end > at) {
                found.append({at, end, PictureData(PictureKind::Jpeg, QByteArray(data + at, end - at))});
                at = end;
                continue;
            }
        } else if (byte == 0x89 && std::memcmp(data + at, pngSignature, 8) == 0 && !insideFound(records, at)) {
            const qsizetype end = pngEnd(file, at);
            if (end > at) {
                found.append({at, end, PictureData(PictureKind::Png, QByteArray(data + at, end - at))});
                at = end;
                continue;
            }
        }
        ++at;
    }
}

} // namespace

namespace {

// The pictures lying whole in one run of bytes, in order.
QList<Found> picturesIn(const QByteArray& bytes)
{
    QList<Found> found;
    findDrawingRecords(bytes, found);
    findFiles(bytes, found);
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.begin < b.begin; });
    return found;
}

} // namespace

QList<PictureData> salvagePictures(const QByteArray& file)
{
    // A compound file's streams first, as far as its sector chains still
    // lead (a large picture's sectors need not lie in order in the file),
    // then the file's bytes as they lie, for what the chains no longer reach.
    QList<QByteArray> runs;
    if (const auto compound = CompoundFileReader::open(file))
        runs = compound->everyStream();
    runs.append(file);
    QList<PictureData> pictures;
    QSet<QByteArray> seen;
    for (const QByteArray& run : runs)
        for (Found& f : picturesIn(run)) {
            const QByteArray digest = QCryptographicHash::hash(f.picture.bytes, QCryptographicHash::Sha1);
            if (seen.contains(digest) || pictures.size() >= maxSalvaged)
                continue;
            seen.insert(digest);
            pictures.append(std::move(f.picture));
        }
    return pictures;
}

bool storedPictureIsWhole(const PictureData& picture)
{
    const QByteArray& bytes = picture.bytes;
    if (picture.kind == PictureKind::Jpeg && bytes.startsWith("\xFF\xD8\xFF"))
        return jpegEnd(bytes, 0) > 0;
    if (picture.kind == PictureKind::Png && bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return pngEnd(bytes, 0) > 0;
    return false;
}

} // namespace glintmark::format
