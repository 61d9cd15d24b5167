#include "resume_point.h"

#include "extract/path_names.h"
#include "manifest.h"
#include "platform/sha256.h"

#include <QFile>
#include <QJsonDocument>

namespace glintmark::cli {

namespace {

// A line whose picture is on disk as recorded.
bool placedWhole(const QJsonObject& line)
{
    if (line.contains(QStringLiteral("error")) || line.value(QStringLiteral("salvaged")).toBool())
        return false; // a picture that failed is tried again
    if (line.contains(QStringLiteral("left_out")))
        return true; // nothing to write: it draws nothing
    const QString file = line.value(QStringLiteral("file")).toString();
    if (file.isEmpty())
        return false;
    const QString digest = line.value(QStringLiteral("file_sha256")).toString();
    if (digest.isEmpty()) // a repeat under --unique: the earlier file's line checks its bytes
        return QFile::exists(file);
    return fileSha256(file) == digest.toLatin1();
}

} // namespace

std::optional<ResumePoint> ResumePoint::load(const QString& manifest, QString& problem)
{
    ResumePoint point;
    QFile file(manifest);
    if (!file.exists())
        return point;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot read the manifest");
        return std::nullopt;
    }
    const QByteArray all = file.readAll();
    QString last;
    qint64 at = 0;
    for (const QByteArray& text : all.split('\n')) {
        const qint64 begins = at;
        at += text.size() + 1;
        if (text.isEmpty())
            continue;
        const QJsonObject line = QJsonDocument::fromJson(text).object();
        const QString document = line.value(QStringLiteral("document")).toString();
        if (document.isEmpty()) {
            if (at > all.size()) // a last line cut short: read again with its document
                break;
            problem = QStringLiteral("is not a manifest of this program (line at byte %1)").arg(begins);
            return std::nullopt;
        }
        last = document;
        if (line.contains(QStringLiteral("document_end"))) {
            point.endsTold_ = true;
            point.ends_.insert(document, line.value(QStringLiteral("document_end")).toString());
        }
        point.lines_[document].append({line, text});
    }
    // A manifest of an earlier version tells no document's end: its last
    // document may have been cut short, and is read again.
    if (!point.endsTold_)
        point.lines_.remove(last);
    return point;
}

std::optional<QStringList> ResumePoint::finishedFiles(const QString& shownDocument) const
{
    const auto lines = lines_.constFind(shownDocument);
    if (lines == lines_.constEnd())
        return std::nullopt;
    // Only a document that ended whole is done; one that failed, or whose
    // end was never reached, is read (and told) again.
    if (endsTold_ && ends_.value(shownDocument) != QLatin1String("whole"))
        return std::nullopt;
    QStringList files;
    for (const Line& line : *lines) {
        if (line.fields.contains(QStringLiteral("document_end")))
            continue;
        if (!placedWhole(line.fields))
            return std::nullopt;
        // A manifest of an earlier Windows build doubled the separator
        // before the file's name: the name is the same file's.
        if (const QString file = line.fields.value(QStringLiteral("file")).toString(); !file.isEmpty())
            files.append(collapseSeparators(file));
    }
    return files;
}

QList<QByteArray> ResumePoint::linesOf(const QString& shownDocument) const
{
    QList<QByteArray> texts;
    for (const Line& line : lines_.value(shownDocument))
        texts.append(line.text);
    return texts;
}

} // namespace glintmark::cli
