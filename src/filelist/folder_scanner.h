#pragma once
// The folder walk behind "Add All Publisher Files In Folder", folder drops
// and the command line's folder arguments: breadth-first, skipping folders
// that are hidden system folders, names a file call could not open, and
// folders whose contents cannot be listed. Symbolic-link loops are walked
// once at most.

#include "platform/error_report.h"
#include "platform/event_loop.h"
#include "platform/file_attributes.h"

#include <QStringList>
#include <functional>

namespace glintmark {

class FolderScanner {
public:
    FolderScanner(FileAttributes& attributes, EventLoop& loop, ErrorReporter& reporter)
        : attributes_(attributes), loop_(loop), reporter_(reporter)
    {
    }

    // `GetSubDirectories2016`: appends every qualifying subfolder of the
    // folders in `folders` (each ending in a separator), level by level.
    void addSubfolders(QStringList& folders, bool recurse);

    // `ListFiles`: the bare names in folder matching the wildcard pattern
    // (not case-sensitive), hidden files included, folders never.
    QStringList listFiles(const QString& folder, const QString& pattern);

    // Every file matching pattern under the folder, in the walk's order.
    QStringList filesUnder(const QString& folder, const QString& pattern);
    // Where filesUnder tells what it could not take: a folder it cannot
    // list, an entry matching the pattern that is no regular file (a FIFO, a
    // device, a link to nothing), a folder whose name it leaves out. Unset,
    // such entries are passed over without a word (as the window's folder
    // walk does).
    void tellSkipped(std::function<void(const QString& path, const QString& reason)> told)
    {
        skipped_ = std::move(told);
    }

private:
    bool passesAttributeTest(const QString& folder);
    void walk(QStringList& folders, bool recurse, QSet<QString>& visited);

    FileAttributes& attributes_;
    EventLoop& loop_;
    ErrorReporter& reporter_;
    std::function<void(const QString&, const QString&)> skipped_;
    void skip(const QString& path, const QString& reason)
    {
        if (skipped_)
            skipped_(path, reason);
    }
};

// `IsExistingFile`: the path names an existing file (not a folder).
bool isExistingFile(const QString& path);
// `HasOddCharacters`: a control character (below 32 or 127 to 159) or "?".
bool hasOddCharacters(const QString& name);
// Wildcard match with "*" and "?", not case-sensitive; "*.*" matches every name.
bool matchesWildcard(QStringView name, QStringView pattern);
// The separator folder entries end with on this platform.
QChar folderSeparator();
// Whether Windows can open a file or folder by this name: its file calls
// drop a dot or a space at the end (a name made on another system), so
// such a name names another file, or none.
bool windowsCanOpenName(QStringView name);
bool isDriveRoot(const QString& folder);

} // namespace glintmark
