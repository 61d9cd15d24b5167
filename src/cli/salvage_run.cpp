#include "salvage_run.h"

#include <QDir>
#include <QFileInfo>

namespace glintmark::cli {

int salvageDocument(built_in::BuiltInPublisher& publisher, PictureWriter& writer, RunRecord& record,
                    const SalvageTarget& target,
                    const std::function<void(const QString& file, const WriteOutcome&)>& each)
{
    auto found = publisher.salvage(target.document);
    if (!found)
        return 0;
    built_in::SalvagedPictures& pictures = *found.value();
    const QString stem = QFileInfo(target.document).completeBaseName();
    int recovered = 0;
    for (int i = 1; i <= pictures.count(); ++i) {
        const auto copied = pictures.picture(i);
        if (!copied || !copied.value())
            continue; // bytes that look like a picture but do not decode
        if (target.alreadyWritten.contains(copied.value()->origin.storedDigest))
            continue; // read from the document already
        const QString extension = PictureWriter::extensionFor(*copied.value(), FileFormat::Original);
        const QString name
            = QDir(target.folder)
                  .filePath(QStringLiteral("%1-salvaged-%2.%3").arg(stem).arg(recovered + 1).arg(extension));
        const QString file = record.claim(name);
        record.attempting(file);
        const WriteOutcome outcome = writer.settle(writer.save(copied.value(), file, FileFormat::Original), file);
        if (outcome.kind == WriteOutcome::Kind::Written) {
            record.written(file);
            ++recovered;
        }
        each(file, outcome);
    }
    return recovered;
}

} // namespace glintmark::cli
