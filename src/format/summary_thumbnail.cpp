#include "summary_thumbnail.h"

#include "container/byte_view.h"

namespace glintmark::format {

namespace {

constexpr quint32 thumbnailProperty = 0x11;   // PIDSI_THUMBNAIL
constexpr quint32 clipboardValue = 0x47;      // VT_CF
constexpr quint32 windowsFormat = 0xFFFFFFFF; // a Windows clipboard format number follows
constexpr quint32 metafilePicture = 3;        // CF_METAFILEPICT
constexpr quint32 bitmap = 8;                 // CF_DIB
constexpr quint32 enhancedMetafile = 14;      // CF_ENHMETAFILE
constexpr qsizetype firstSectionOffsetAt = 44;
constexpr int maxProperties = 4096;

// A copy of its own: the picture outlives the stream it came from.
QByteArray owned(const QByteArray& shared)
{
    return QByteArray(shared.constData(), shared.size());
}

} // namespace

std::optional<PictureData> summaryThumbnail(const QByteArray& stream)
{
    const ByteView view{stream};
    const qsizetype section = view.u32(firstSectionOffsetAt);
    if (!view.fits(section, 8))
        return std::nullopt;
    const qsizetype sectionEnd = std::min<qsizetype>(section + view.u32(section), stream.size());
    const quint32 count = std::min<quint32>(view.u32(section + 4), maxProperties);
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype entry = section + 8 + qsizetype(i) * 8;
        if (!view.fits(entry, 8, sectionEnd))
            return std::nullopt;
        if (view.u32(entry) != thumbnailProperty)
            continue;
        const qsizetype value = section + view.u32(entry + 4);
        if (!view.fits(value, 16, sectionEnd) || view.u32(value) != clipboardValue)
            return std::nullopt;
        // The clipboard data's size counts the format tag that follows it.
        const qsizetype size = view.u32(value + 4);
        if (view.u32(value + 8) != windowsFormat || size < 8 || !view.fits(value + 8, size, sectionEnd))
            return std::nullopt;
        const qsizetype data = value + 16, dataSize = size - 8;
        switch (view.u32(value + 12)) {
        case metafilePicture: {
            // A 16-bit METAFILEPICT first: mapping mode, extent (hundredths of a millimetre), handle.
            if (dataSize <= 8)
                return std::nullopt;
            const QSizeF inches(std::abs(view.s16(data + 2)) / 2540.0, std::abs(view.s16(data + 4)) / 2540.0);
            return PictureData(PictureKind::Wmf, owned(view.slice(data + 8, dataSize - 8)), inches);
        }
        case bitmap: return PictureData(PictureKind::Dib, owned(view.slice(data, dataSize)));
        case enhancedMetafile: return PictureData(PictureKind::Emf, owned(view.slice(data, dataSize)));
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace glintmark::format
