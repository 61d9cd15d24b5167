#include "manifest.h"

#include "picture_files/whole_file.h"
#include "platform/sha256.h"

#include "platform/native_path.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <unistd.h>

namespace glintmark::cli {

namespace {

// Keeps two decimals: 12.3456 becomes 1234.56, rounds to 1235 and is recorded as 12.35.
QJsonValue rounded(double value)
{
    return std::round(value * 100) / 100;
}

// These keys are set for every picture, known or not: a default QJsonValue is JSON null, and
// assigning it keeps the key in the object.
QJsonObject pictureFields(const WriteOutcome& outcome)
{
    const PictureOrigin& origin = outcome.origin;
    QJsonObject line;
    line[QStringLiteral("kind")] = origin.role.isEmpty() ? QJsonValue() : QJsonValue(origin.role);
    line[QStringLiteral("stored_format")] = origin.storedFormat.isEmpty() ? QJsonValue() : origin.storedFormat;
    line[QStringLiteral("pixels")] = outcome.pixels.isEmpty()
        ? QJsonValue()
        : QJsonValue(QJsonObject{{QStringLiteral("width"), outcome.pixels.width()},
                                 {QStringLiteral("height"), outcome.pixels.height()}});
    // QRectF counts as empty when either side is zero or less, so a frame with no height gives
    // null even if its position is known.
    const QRectF& r = origin.pagePoints;
    line[QStringLiteral("placed_points")] = r.isEmpty()
        ? QJsonValue()
        : QJsonValue(QJsonObject{{QStringLiteral("x"), rounded(r.x())},
                                 {QStringLiteral("y"), rounded(r.y())},
                                 {QStringLiteral("width"), rounded(r.width())},
                                 {QStringLiteral("height"), rounded(r.height())}});
    const QMarginsF& c = origin.crop;
    line[QStringLiteral("crop")] = QJsonObject{{QStringLiteral("left"), c.left()},
                                               {QStringLiteral("top"), c.top()},
                                               {QStringLiteral("right"), c.right()},
                                               {QStringLiteral("bottom"), c.bottom()}};
    line[QStringLiteral("sha256")]
        = origin.storedDigest.isEmpty() ? QJsonValue() : QJsonValue(QString::fromLatin1(origin.storedDigest.toHex()));
    // What the document says of the picture, where it says it.
    const auto orNull = [](const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); };
    line[QStringLiteral("inserted_name")] = orNull(origin.insertedName);
    // Rests on the name: without one this is null, whatever insertedFromWeb holds.
    line[QStringLiteral("inserted_from")] = origin.insertedName.isEmpty()
        ? QJsonValue()
        : QJsonValue(origin.insertedFromWeb ? QStringLiteral("web") : QStringLiteral("file"));
    line[QStringLiteral("linked")] = origin.linked;
    line[QStringLiteral("linked_file")] = orNull(origin.linkedFile);
    line[QStringLiteral("alt_text")] = orNull(origin.altText);
    line[QStringLiteral("shape_name")] = orNull(origin.shapeName);
    return line;
}

} // namespace

namespace {

// The digest a file was written with, else (written another way) read back.
QByteArray writtenFileDigest(const QString& file)
{
    const QByteArray kept = takeWrittenDigest(file);
    return kept.isEmpty() ? fileSha256(file) : kept;
}

} // namespace

// Standard output is left open, because main flushes it and checks it for errors after the run.
Manifest::~Manifest()
{
    if (ownsFile_ && file_)
        std::fclose(file_);
}

bool Manifest::open(const QString& path)
{
    if (path == QLatin1String("-")) {
        file_ = stdout;
        return true;
    }
    // Kept from the readers: close-on-exec ("e"), or on Windows not inherited ("N").
#ifdef Q_OS_WIN
    file_ = std::fopen(nativePath(path).constData(), "wbN");
#else
    file_ = std::fopen(nativePath(path).constData(), "wbe");
#endif
    ownsFile_ = file_ != nullptr;
    return file_ != nullptr;
}

void Manifest::writeLine(const QByteArray& line)
{
    if (!file_ || failed_)
        return;
    // One write of the whole line, then out of the buffer: a reader of the
    // file never sees half a line from a finished placement.
    const QByteArray whole = line + '\n';
    // Both calls are checked because fwrite may only fill the buffer; a full disk often shows
    // first in fflush.
    if (std::fwrite(whole.constData(), 1, size_t(whole.size()), file_) == size_t(whole.size())
        && std::fflush(file_) == 0) {
        // Moves on only after a good flush. After lines of 120 and 95 bytes it stands at 215; if a
        // third line breaks off 40 bytes in, the file is cut from 255 back to 215.
        wholeLinesEnd_ += long(whole.size());
        return;
    }
    failed_ = true;
    // A line that did not fit (a full disk) is taken back whole: the
    // manifest ends with its last whole line, and says it is short.
    if (ownsFile_) {
        std::clearerr(file_);
        (void)::ftruncate(::fileno(file_), off_t(wholeLinesEnd_));
    }
}

// The lines come without their line feed, since ResumePoint splits at it; writeLine puts it back.
void Manifest::addAsWritten(const QList<QByteArray>& lines)
{
    for (const QByteArray& line : lines)
        writeLine(line);
}

void Manifest::add(const PicturePlacement& p)
{
    QJsonObject line = pictureFields(p.outcome);
    line[QStringLiteral("document")] = shownPath(p.document);
    // The scratch area is no page: its pictures say so instead.
    line[QStringLiteral("page")] = p.outcome.origin.scratchArea ? QJsonValue() : QJsonValue(p.page);
    if (p.outcome.origin.scratchArea)
        line[QStringLiteral("scratch_area")] = true;
    line[QStringLiteral("number")] = p.counter;
    line[QStringLiteral("inline")] = p.inlineIndex > 0 ? QJsonValue(p.inlineIndex) : QJsonValue();
    const bool written = p.outcome.kind == WriteOutcome::Kind::Written;
    const bool repeat = p.outcome.kind == WriteOutcome::Kind::Repeat;
    line[QStringLiteral("file")] = written || repeat ? QJsonValue(shownPath(p.file)) : QJsonValue();
    // The file as written, for --resume to know it is still whole.
    const QByteArray digest = written ? writtenFileDigest(p.file) : QByteArray();
    line[QStringLiteral("file_sha256")] = digest.isEmpty() ? QJsonValue() : QJsonValue(QString::fromLatin1(digest));
    line[QStringLiteral("repeat")] = repeat;
    if (p.outcome.kind == WriteOutcome::Kind::Failed)
        line[QStringLiteral("error")] = p.outcome.error.description;
    if (!p.outcome.leftOut.isEmpty())
        line[QStringLiteral("left_out")] = p.outcome.leftOut;
    writeLine(QJsonDocument(line).toJson(QJsonDocument::Compact));
}

void Manifest::addDocumentEnd(const QString& document, const QString& failure)
{
    QJsonObject line{
        {QStringLiteral("document"), shownPath(document)},
        {QStringLiteral("document_end"), failure.isEmpty() ? QStringLiteral("whole") : QStringLiteral("failed")}};
    if (!failure.isEmpty())
        line[QStringLiteral("reasons")] = QJsonArray{withBytesEscaped(failure)};
    writeLine(QJsonDocument(line).toJson(QJsonDocument::Compact));
}

// The salvaged mark makes ResumePoint treat the picture as not placed, so a resumed run reads its
// document again.
void Manifest::addSalvaged(const QString& document, const QString& file, const WriteOutcome& outcome)
{
    QJsonObject line = pictureFields(outcome);
    line[QStringLiteral("document")] = shownPath(document);
    line[QStringLiteral("page")] = QJsonValue();
    line[QStringLiteral("number")] = QJsonValue();
    line[QStringLiteral("inline")] = QJsonValue();
    const bool written = outcome.kind == WriteOutcome::Kind::Written;
    const bool repeat = outcome.kind == WriteOutcome::Kind::Repeat;
    line[QStringLiteral("file")] = written || repeat ? QJsonValue(shownPath(file)) : QJsonValue();
    line[QStringLiteral("repeat")] = repeat;
    line[QStringLiteral("salvaged")] = true;
    if (outcome.kind == WriteOutcome::Kind::Failed)
        line[QStringLiteral("error")] = outcome.error.description;
    writeLine(QJsonDocument(line).toJson(QJsonDocument::Compact));
}

} // namespace glintmark::cli
