#include "version_detection.h"

#include "format/publisher2002/contents_chunks.h"
#include "format/publisher98/publisher_98.h"

namespace glintmark::format {

namespace {

constexpr char ole2Signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr char publisher1Signature[] = "\xE7\xAC";
// The last byte is a zero, so the length 4 has to be passed along: read as a C string it would
// match three bytes. contentsSignature is a prefix of this one, so this narrower test has to run
// first.
constexpr char legacyContentsSignature[] = "\xE8\xAC\x22\x00";
constexpr char contentsSignature[] = "\xE8\xAC";
// The class id Publisher gives its documents' root storage.
constexpr char publisherClassId[] = "\x01\x12\x02\x00\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x46";

QString legacyVersionName(int version)
{
    switch (version) {
    case 2: return QStringLiteral("Publisher 2.0");
    case 3: return QStringLiteral("Publisher 3.0");
    case 4: return QStringLiteral("Publisher 97");
    case 5: return QStringLiteral("Publisher 98");
    default: return {};
    }
}

} // namespace

bool hasCompoundFileSignature(const QByteArray& file)
{
    return file.startsWith(QByteArray(ole2Signature, 8));
}

Detection detectVersion(const DocumentBytes& document)
{
    const QByteArray& file = document.file;
    const CompoundFileReader* compound = document.compound;
    if (file.startsWith(QByteArray(publisher1Signature, 2)))
        return {Generation::Publisher1, QStringLiteral("Publisher 1.0")};
    if (!hasCompoundFileSignature(file))
        return {Generation::NotPublisher, {}};
    if (!compound)
        return {Generation::Damaged, {}};
    const QByteArray& contents = document.contents;
    const bool textStore = compound->hasStream(QStringLiteral("Quill/QuillSub/CONTENTS"));
    if (isPublisher2002Contents(contents))
        return {readChunkDirectory(contents) ? Generation::Publisher2002 : Generation::Damaged,
                QStringLiteral("Publisher 2002 to 2010")};
    if (contents.startsWith(QByteArray(legacyContentsSignature, 4))) {
        // The version number decides first: 6 is Publisher 2000, 5 is Publisher 98, and 7 would be
        // Publisher2To98 with an empty name. With 0 or no number, the text store alone tells
        // Publisher 2000 from Damaged.
        const std::optional<int> version = publisher98Version(contents);
        if (version && *version == 6)
            return {Generation::Publisher2000, QStringLiteral("Publisher 2000")};
        if (version && *version != 0)
            return {Generation::Publisher2To98, legacyVersionName(*version)};
        if (textStore)
            return {Generation::Publisher2000, QStringLiteral("Publisher 2000")};
        return {Generation::Damaged, {}};
    }
    // The size test guards at(3). A third byte of 5 gives layout 05, as two hexadecimal digits; a
    // shorter stream or a nonzero fourth byte falls through to Damaged.
    if (contents.size() >= 4 && contents.startsWith(contentsSignature) && contents.at(3) == '\0')
        return {Generation::UnknownVersion,
                QStringLiteral("Publisher version (Contents layout %1)")
                    .arg(quint8(contents.at(2)), 2, 16, QLatin1Char('0'))};
    // Publisher's own file whose Contents stream is missing or not whole; or
    // a compound file cut short, whose streams that would tell are gone
    // (Publisher 2.0 names no class of its own): damaged, whatever it was.
    if (compound->rootClassId() == QByteArray(publisherClassId, 16) || contents.startsWith(contentsSignature)
        || textStore || compound->incomplete())
        return {Generation::Damaged, {}};
    return {Generation::NotPublisher, {}};
}

} // namespace glintmark::format
