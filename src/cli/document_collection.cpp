#include "document_collection.h"

#include "platform/file_kind.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace glintmark::cli {

DocumentCollection collectDocuments(const QStringList& paths, FolderScanner& scanner)
{
    DocumentCollection out;
    QSet<QString> seen; // the same document listed twice is read once
    auto add = [&](const QString& file, const QString& relativeFolder) {
        const QFileInfo info(file);
        // One look at the file (the scan has just listed it); a second only
        // for what is not a regular file.
        if (!info.isFile() && !info.isDir()) {
            if (const QString kind = nonRegularFileKind(file); !kind.isEmpty()) {
                out.problems.append({file, QStringLiteral("is %1, not a document file; skipped").arg(kind)});
                return;
            }
        }
        const QString identity = QDir::cleanPath(info.absoluteFilePath());
        if (seen.contains(identity))
            return;
        seen.insert(identity);
        out.documents.append({info.absoluteFilePath(), relativeFolder});
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            const QDir root(info.absoluteFilePath());
            const QStringList found = scanner.filesUnder(info.absoluteFilePath(), QStringLiteral("*.pub"));
            if (found.isEmpty())
                out.problems.append({path, QStringLiteral("holds no Publisher document (*.pub)")});
            for (const QString& file : found) {
                const QString folder = root.relativeFilePath(QFileInfo(file).absolutePath());
                add(file, folder == QLatin1String(".") ? QString() : folder);
            }
        } else if (info.exists()) {
            add(path, {});
        } else {
            out.problems.append({path, QStringLiteral("no such file or folder")});
        }
    }
    return out;
}

} // namespace glintmark::cli
