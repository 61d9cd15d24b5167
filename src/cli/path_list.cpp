#include "path_list.h"

#include "platform/native_path.h"

#include <QFile>
#include <cstdio>

namespace glintmark::cli {

std::optional<QStringList> readPathList(const QString& from, bool nullSeparated, QString& problem)
{
    problem = QStringLiteral("cannot read the list of documents");
    QFile file;
    const bool opened = from == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : (file.setFileName(from), file.open(QIODevice::ReadOnly));
    if (!opened)
        return std::nullopt;
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (!nullSeparated && all.contains('\0')) {
        // No file name holds a NUL: the list is find -print0's, and read as
        // lines it would name documents cut at the NUL.
        problem = QStringLiteral("the list of documents holds NUL characters (add --null to read it as find "
                                 "-print0 writes it)");
        return std::nullopt;
    }
    QStringList paths;
    for (QByteArray entry : all.split(nullSeparated ? '\0' : '\n')) {
        if (!nullSeparated && entry.endsWith('\r'))
            entry.chop(1);
        if (!entry.isEmpty())
            paths.append(pathFromNative(entry));
    }
    return paths;
}

} // namespace glintmark::cli
