#include "document_collection.h"

#include "platform/file_kind.h"
#include "platform/native_path.h"

#include <QDir>
#include <QSet>
#include <algorithm>

namespace glintmark::cli {

DocumentCollection collectDocuments(const QStringList& paths, FolderScanner& scanner)
{
    DocumentCollection out;
    QSet<QString> seen; // the same document listed twice is read once
    auto add = [&](const QString& file, const QString& relativeFolder) {
        // One look at the file (the scan has just listed it); a second only
        // for what is not a regular file.
        const PathKind kind = pathKind(file);
        if (kind != PathKind::File && kind != PathKind::Folder) {
            if (const QString kind = nonRegularFileKind(file); !kind.isEmpty()) {
                out.problems.append({file, QStringLiteral("is %1, not a document file; skipped").arg(kind)});
                return;
            }
        }
        const QString absolute = absolutePath(file);
        if (seen.contains(absolute))
            return;
        seen.insert(absolute);
        out.documents.append({absolute, relativeFolder});
    };
    for (const QString& path : paths) {
        const PathKind kind = pathKind(path);
        if (kind == PathKind::Folder) {
            const QDir root(absolutePath(path));
            // Every entry the scan cannot take is told, as naming it would tell it.
            scanner.tellSkipped([&out](const QString& entry, const QString& reason) {
                out.problems.append({entry, reason});
            });
            const qsizetype toldBefore = out.problems.size();
            const QStringList found = scanner.filesUnder(absolutePath(path), QStringLiteral("*.pub"));
            if (found.isEmpty() && out.problems.size() == toldBefore)
                out.problems.append({path, QStringLiteral("holds no Publisher document (*.pub)")});
            for (const QString& file : found) {
                const qsizetype end = std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\')));
                const QString folder = root.relativeFilePath(file.left(end));
                add(file, folder == QLatin1String(".") ? QString() : folder);
            }
        } else if (kind != PathKind::Missing) {
            add(path, {});
        } else {
#ifdef Q_OS_WIN
            QStringView named(path);
            while (named.endsWith(QLatin1Char('\\')) || named.endsWith(QLatin1Char('/')))
                named.chop(1);
            if (!windowsCanOpenName(named)) {
                out.problems.append(
                    {path, QStringLiteral("has a name Windows cannot open (it ends in a dot or a space)")});
                continue;
            }
#endif
            out.problems.append({path, QStringLiteral("no such file or folder")});
        }
    }
    scanner.tellSkipped({});
    return out;
}

} // namespace glintmark::cli
