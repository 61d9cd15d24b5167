#include "tiff_decoder.h"

#include <QByteArray>
#include <QScopeGuard>
#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstring>

namespace glintmark::render {

namespace {

// The picture's bytes as the file libtiff reads, in memory.
struct MemoryFile {
    const QByteArray& bytes;
    // May lie past the end after a seek; readBytes then reports no data.
    toff_t at = 0;
    QString firstError; // libtiff's first complaint, for the reason a user reads
};

// Copies only what is left: with 100 bytes in all, position 90 and size 20, it copies 10 and moves
// to 100.
tmsize_t readBytes(thandle_t handle, void* into, tmsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    const toff_t total = toff_t(file->bytes.size());
    // Must come before the subtraction below, which is unsigned and would wrap for a position past
    // the end.
    if (size <= 0 || file->at >= total)
        return 0;
    const tmsize_t n = tmsize_t(std::min<toff_t>(toff_t(size), total - file->at));
    std::memcpy(into, file->bytes.constData() + file->at, size_t(n));
    file->at += toff_t(n);
    return n;
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t seekTo(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    const toff_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? toff_t(file->bytes.size()) : 0;
    file->at = base + offset;
    return file->at;
}

int closeNothing(thandle_t)
{
    return 0;
}

toff_t sizeOf(thandle_t handle)
{
    return toff_t(static_cast<MemoryFile*>(handle)->bytes.size());
}

// Lends libtiff the caller's own buffer, so nothing is copied and unmapNothing has nothing to
// release. The const_cast only serves libtiff's signature: the picture is opened for reading.
int mapWhole(thandle_t handle, void** base, toff_t* size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    *base = const_cast<char*>(file->bytes.constData());
    *size = toff_t(file->bytes.size());
    return 1;
}

void unmapNothing(thandle_t, void*, toff_t) { }

// libtiff's complaints stay with the picture they are about (never on the
// terminal): the first one is kept for the reason.
int keepError(TIFF*, void* user, const char*, const char* format, va_list args)
{
    auto* file = static_cast<MemoryFile*>(user);
    if (file->firstError.isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        file->firstError = QString::fromLocal8Bit(text).trimmed();
    }
    // Nonzero marks the message as handled, so libtiff does not pass it on to its global handler.
    return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// The explicit length of 4 is needed because each literal holds a zero byte: without it the
// big-endian ones would shrink to "MM" and match far more than TIFFs. 2A marks classic TIFF, 2B
// BigTIFF.
bool hasTiffSignature(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray("II\x2A\x00", 4)) || bytes.startsWith(QByteArray("MM\x00\x2A", 4))
        || bytes.startsWith(QByteArray("II\x2B\x00", 4)) || bytes.startsWith(QByteArray("MM\x00\x2B", 4));
}

TiffDecoding failed(TiffDecoding::Outcome outcome, QString why)
{
    TiffDecoding d;
    d.outcome = outcome;
    d.why = std::move(why);
    return d;
}

} // namespace

TiffDecoding decodeTiff(const QByteArray& bytes, int maxSide, qint64 maxPixels)
{
    if (!hasTiffSignature(bytes))
        return failed(TiffDecoding::Outcome::Unsupported, QStringLiteral("no TIFF header"));
    MemoryFile file{bytes, 0, {}};
    // The limit set below is eight bytes per allowed pixel; the floor of one pixel keeps it above
    // zero, which libtiff takes as no limit.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // No single allocation past what the largest picture allowed needs:
    // a strip that claims more is damage, not a reason to take the memory.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(std::max<qint64>(maxPixels, 1) * 8));
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, &file);
    TIFF* tiff = TIFFClientOpenExt("picture", "r", &file, readBytes, writeNothing, seekTo, closeNothing, sizeOf,
                                   mapWhole, unmapNothing, options);
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return failed(TiffDecoding::Outcome::Damaged,
                      file.firstError.isEmpty() ? QStringLiteral("its header cannot be read") : file.firstError);
    // Declared after file, so on each return below the handle is closed while the callbacks' data
    // still exists.
    const auto close = qScopeGuard([&] { TIFFClose(tiff); });

    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0)
        return failed(TiffDecoding::Outcome::Damaged, QStringLiteral("no pixels"));
    // The product is taken in 64 bits: 70000 by 70000 is 4.9 billion, which would wrap in 32. A
    // negative maxSide would turn into a huge limit in the cast, so callers must pass a positive
    // one.
    if (width > uint32_t(maxSide) || height > uint32_t(maxSide) || qint64(width) * height > maxPixels) {
        TiffDecoding d;
        d.outcome = TiffDecoding::Outcome::TooLarge;
        d.size = QSize(int(std::min<uint32_t>(width, INT_MAX)), int(std::min<uint32_t>(height, INT_MAX)));
        return d;
    }
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFIsCODECConfigured(compression))
        return failed(TiffDecoding::Outcome::Unsupported, QStringLiteral("compression %1").arg(compression));
    char refusal[1024] = {};
    if (!TIFFRGBAImageOK(tiff, refusal))
        return failed(TiffDecoding::Outcome::Unsupported, QString::fromLocal8Bit(refusal).trimmed());

    // libtiff gives each pixel as R, G, B, A bytes, alpha associated.
    QImage image(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return failed(TiffDecoding::Outcome::TooLarge, QStringLiteral("no memory for its pixels"));
    // libtiff writes rows of 32-bit values without padding, which matches this format's four bytes
    // per pixel.
    static_assert(sizeof(uint32_t) == 4);
    // The orientation gives rows from the top, as QImage stores them. The final 1 makes libtiff
    // stop at the first error, so a partly read picture counts as damaged.
    if (!TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<uint32_t*>(image.bits()), ORIENTATION_TOPLEFT,
                                   1))
        return failed(TiffDecoding::Outcome::Damaged,
                      file.firstError.isEmpty() ? QStringLiteral("its pixels cannot be read") : file.firstError);
    uint16_t extraCount = 0;
    uint16_t* extraKinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
    const bool alpha = extraCount > 0 && extraKinds
        && (extraKinds[0] == EXTRASAMPLE_ASSOCALPHA || extraKinds[0] == EXTRASAMPLE_UNASSALPHA);
    // Without alpha, the fourth byte is not alpha (libtiff leaves an
    // unspecified extra sample's value there).
    if (!alpha)
        image.reinterpretAsFormat(QImage::Format_RGBX8888);
    TiffDecoding d;
    d.outcome = TiffDecoding::Outcome::Decoded;
    d.image = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return d;
}

} // namespace glintmark::render
