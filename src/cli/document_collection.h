#pragma once
// The documents a command line names: files as given, folders searched for
// *.pub files, each document once, and a line for every PATH that gives none.

#include "filelist/folder_scanner.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace glintmark::cli {

struct DocumentToRead {
    QString path;
    QString relativeFolder; // its folder, relative to the PATH given ("" for a file given itself)
};

struct Problem {
    QString path;
    QString reason;
};

struct DocumentCollection {
    QList<DocumentToRead> documents;
    QList<Problem> problems; // paths that give no document, with why
};

DocumentCollection collectDocuments(const QStringList& paths, FolderScanner& scanner);

} // namespace glintmark::cli
