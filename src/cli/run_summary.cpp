#include "run_summary.h"

#include "platform/native_path.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cstdio>

namespace glintmark::cli {

namespace {

// Zero takes the plural, as in "0 pictures".
QString counted(qsizetype n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

} // namespace

void printJson(const RunSummary& summary, const RunRecord& record, bool unique)
{
    QJsonArray failures;
    for (const Problem& f : summary.failures)
        failures.append(QJsonObject{{QStringLiteral("document"), shownPath(f.path)},
                                    {QStringLiteral("reasons"), QJsonArray{withBytesEscaped(f.reason)}}});
    const QJsonObject json{
        {QStringLiteral("documents"), qint64(summary.documents)},
        {QStringLiteral("pictures_written"), record.filesWritten()},
        {QStringLiteral("pictures_replacing_earlier_files"), record.filesReplacedFromBefore()},
        {QStringLiteral("pictures_not_written"), record.failedInRun()},
        {QStringLiteral("pictures_repeated"), unique ? QJsonValue(record.picturesRepeated()) : QJsonValue()},
        {QStringLiteral("pictures_left_out"), record.picturesSkipped()},
        {QStringLiteral("pictures_in_scratch_area"), record.picturesInScratchArea()},
        {QStringLiteral("documents_already_done"), qint64(summary.alreadyDone)},
        {QStringLiteral("failures"), failures},
        {QStringLiteral("seconds"), summary.seconds}};
    std::printf("%s\n", QJsonDocument(json).toJson(QJsonDocument::Indented).constData());
}

QString closingSummary(const RunSummary& summary, int pictures, bool listed, int scratchPictures, bool scratchIncluded)
{
    QSet<QString> failed;
    for (const Problem& p : summary.failures)
        failed.insert(p.path);
    // Pictures off every page are never passed over in silence.
    QString scratch;
    if (scratchPictures > 0 && scratchIncluded)
        scratch = QStringLiteral(" (%1 from the scratch area)").arg(scratchPictures);
    else if (scratchPictures > 0)
        scratch = QStringLiteral(", %1 left in the scratch area (--scratch-area writes %2)")
                      .arg(counted(scratchPictures, "picture", "pictures"),
                           QLatin1String(scratchPictures == 1 ? "it" : "them"));
    return QStringLiteral("%1 read, %2 %3%4, %5 failed (%6 s)")
        .arg(counted(summary.documents, "document", "documents"), counted(pictures, "picture", "pictures"),
             listed ? QStringLiteral("listed") : QStringLiteral("written"), scratch,
             counted(failed.size(), "document", "documents"))
        .arg(summary.seconds, 0, 'f', 1);
}

} // namespace glintmark::cli
