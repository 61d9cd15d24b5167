#include "folder_scanner.h"
#include "platform/file_kind.h"
#include "platform/native_path.h"
#include "platform/run_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#ifndef Q_OS_WIN
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace glintmark {

namespace {
#ifdef Q_OS_WIN
constexpr qsizetype maxPathLength = 260; // what the file calls accept
#else
constexpr qsizetype maxPathLength = 1 << 20; // no such limit here
#endif
} // namespace

QChar folderSeparator()
{
#ifdef Q_OS_WIN
    return QLatin1Char('\\');
#else
    return QLatin1Char('/');
#endif
}

bool isDriveRoot(const QString& folder)
{
    QString f = folder;
    while (f.size() > 1 && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\'))))
        f.chop(1);
    return f == QLatin1String("/") || (f.size() == 2 && f[1] == QLatin1Char(':'));
}

bool hasOddCharacters(const QString& name)
{
    for (const QChar c : name) {
        const ushort code = c.unicode();
        if (code < 32 || (code >= 127 && code <= 159) || code == '?')
            return true;
    }
    return false;
}

bool matchesWildcard(QStringView name, QStringView pattern)
{
    if (pattern == u"*.*" || pattern == u"*")
        return true;
    // Iterative glob with backtracking to the last star.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    // "name.*" also matches "name" without an extension, as Windows does.
    if (p + 2 == pattern.size() && pattern[p] == u'.' && pattern[p + 1] == u'*')
        return true;
    return p == pattern.size();
}

bool isExistingFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

bool FolderScanner::passesAttributeTest(const QString& folder)
{
    if (isDriveRoot(folder))
        return true;
    const auto value = attributes_.of(folder);
    if (!value)
        return true; // a folder that vanished is dealt with by the listing
    return value.value() != 22 && value.value() != 1046;
}

namespace {

// Whether `a` comes before `b` as a person reads a folder: runs of digits
// by their value (page2 before page10), letters without regard to case; the
// same on every system, whatever its locale.
bool readsBefore(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            // Leading zeros aside, a longer run is a larger number.
            QStringView x = QStringView(a).mid(i, ei - i), y = QStringView(b).mid(j, ej - j);
            while (x.size() > 1 && x.front() == QLatin1Char('0'))
                x = x.mid(1);
            while (y.size() > 1 && y.front() == QLatin1Char('0'))
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size();
            if (const int order = x.compare(y); order != 0)
                return order < 0;
            i = ei;
            j = ej;
            continue;
        }
        const QChar x = a.at(i).toCaseFolded(), y = b.at(j).toCaseFolded();
        if (x != y)
            return x < y;
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b; // equal but for case or zeros: still one order
}

void sortAsPeopleRead(QStringList& names)
{
    std::sort(names.begin(), names.end(), readsBefore);
}

} // namespace

QStringList FolderScanner::listFiles(const QString& folder, const QString& pattern)
{
    QString d = folder;
    if (!d.endsWith(folderSeparator()))
        d += folderSeparator();
    QStringList names;
#ifdef Q_OS_WIN
    const QStringList found = QDir(d).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : found)
        if (matchesWildcard(name, pattern) && isExistingFile(d + name))
            names.append(name);
#else
    const QByteArray native = nativePath(d);
    DIR* dir = ::opendir(native.constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = pathFromNative(entry->d_name);
        if (!matchesWildcard(name, pattern))
            continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info { };
            regular = ::stat((native + entry->d_name).constData(), &info) == 0 && S_ISREG(info.st_mode);
        }
        if (regular)
            names.append(name);
    }
    ::closedir(dir);
#endif
    sortAsPeopleRead(names);
    return names;
}

namespace {

struct SubfolderListing {
    QStringList names;
    std::optional<RunError> failure;
};

// The immediate subfolders of a folder, sorted as a person reads them;
// links to folders count as folders.
SubfolderListing listSubfolders(const QString& folder)
{
    SubfolderListing listing;
#ifdef Q_OS_WIN
    QDir dir(folder);
    if (!dir.isReadable()) {
        listing.failure = errors::permissionDenied(folder);
        return listing;
    }
    listing.names = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
#else
    const QByteArray native = nativePath(folder);
    DIR* dir = ::opendir(native.constData());
    if (!dir) {
        listing.failure = errno == EACCES ? errors::permissionDenied(folder) : errors::pathNotFound(folder);
        return listing;
    }
    while (const dirent* entry = ::readdir(dir)) {
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info { };
            isFolder = ::stat((native + entry->d_name).constData(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder)
            listing.names.append(pathFromNative(entry->d_name));
    }
    ::closedir(dir);
#endif
    sortAsPeopleRead(listing.names);
    return listing;
}

// Identifies a folder however it was reached, so a link loop is seen.
QString folderIdentity(const QString& folder)
{
#ifdef Q_OS_WIN
    return QFileInfo(folder).canonicalFilePath();
#else
    struct stat info { };
    if (::stat(nativePath(folder).constData(), &info) != 0)
        return folder;
    return QString::number(info.st_dev) + QLatin1Char(':') + QString::number(info.st_ino);
#endif
}

} // namespace

// The statements of the folder walk an error report names, by the line
// numbers its reports give.
namespace walk_line {
constexpr int start = 100;
constexpr int eachFolder = 106;
constexpr int testFolder = 108;
constexpr int yieldBeforeTest = 112;
constexpr int testAttributes = 114;
constexpr int listSubfolders = 118;
constexpr int yieldPerName = 122;
constexpr int testName = 124;
constexpr int addChild = 134;
constexpr int testListing = 138;
constexpr int leaveUnlisted = 140;
// The next level:
constexpr int eachChild = 150;
constexpr int testChild = 152;
constexpr int yieldPerChild = 156;
constexpr int testChildAttributes = 158;
} // namespace walk_line

void FolderScanner::walk(QStringList& folders, bool recurse, QSet<QString>& visited)
{
    // Level by level: the folders given, then all their subfolders, then the
    // next level down. Each folder is tested and listed once, so a deep tree
    // costs no more than a wide one.
    ErrorTrap trap(reporter_, folderScanLocation());
    trap.line(walk_line::start);
    QStringList level = folders;
    bool given = true; // the first level is the caller's own entries
    while (!level.isEmpty()) {
        QStringList children;
        QStringList unlisted;
        trap.line(walk_line::eachFolder);
        for (const QString& f : level) {
            trap.line(walk_line::testFolder);
            if (f.size() >= maxPathLength || !QFileInfo(f).isDir())
                continue;
            trap.line(walk_line::yieldBeforeTest);
            loop_.yield();
            trap.line(walk_line::testAttributes);
            if (given && !passesAttributeTest(f))
                continue; // given entries that fail stay where they are, unwalked
            visited.insert(folderIdentity(f));
            trap.line(walk_line::listSubfolders);
            const SubfolderListing listing = listSubfolders(f);
            for (const QString& name : listing.names) {
                trap.line(walk_line::yieldPerName);
                loop_.yield();
                trap.line(walk_line::testName);
                if (name.size() >= 260 || hasOddCharacters(name) || name == QLatin1String(".")
                    || name == QLatin1String(".."))
                    continue;
                trap.line(walk_line::addChild);
                children.append(f + name + folderSeparator());
            }
            trap.line(walk_line::testListing);
            if (listing.failure
                && (listing.failure->number == error_number::permissionDenied
                    || listing.failure->number == error_number::pathNotFound)) {
                trap.line(walk_line::leaveUnlisted);
                unlisted.append(f);
            }
        }
        for (const QString& f : unlisted)
            folders.removeOne(f); // a folder whose contents cannot be listed is left out
        // The next level: folders not reached before (a link loop ends here),
        // that exist and pass the attribute test.
        trap.line(walk_line::eachChild);
        QStringList next;
        for (const QString& p : children) {
            const QString id = folderIdentity(p);
            if (visited.contains(id))
                continue;
            trap.line(walk_line::testChild);
            if (!QFileInfo(p).isDir())
                continue;
            trap.line(walk_line::yieldPerChild);
            loop_.yield();
            trap.line(walk_line::testChildAttributes);
            if (!passesAttributeTest(p))
                continue;
            visited.insert(id);
            next.append(p);
        }
        folders.append(next);
        level = next;
        given = false;
        if (!recurse)
            break;
    }
}

void FolderScanner::addSubfolders(QStringList& folders, bool recurse)
{
    QSet<QString> visited;
    walk(folders, recurse, visited);
}

bool windowsCanOpenName(QStringView name)
{
    return !name.endsWith(QLatin1Char('.')) && !name.endsWith(QLatin1Char(' '));
}

QStringList FolderScanner::filesUnder(const QString& folder, const QString& pattern)
{
#ifdef Q_OS_WIN
    QString start = folder;
    if (!start.endsWith(folderSeparator()))
        start += folderSeparator();
    QStringList folders{start};
    addSubfolders(folders, true);
    QStringList files;
    // What the walk cannot enter nor list, it tells: a name Windows's file
    // calls cannot open (the walk passes over such a folder without a word).
    for (const QString& entry : folders)
        for (const QString& name :
             QDir(entry).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (!windowsCanOpenName(name))
                skip(entry + name,
                     QStringLiteral("has a name Windows cannot open (it ends in a dot or a space); "
                                    "skipped"));
    for (const QString& entry : folders)
        for (const QString& name : listFiles(entry, pattern))
            if (!name.startsWith(QLatin1Char('~'))) {
                const auto value = attributes_.of(entry + name);
                if (!value || value.value() != 34) // hidden archive files are left out
                    files.append(entry + name);
            }
    return files;
#else
    // The same walk and the same decisions as the folder walk followed by a
    // listing of each folder, in one pass: each folder is read once, and
    // what the directory entries say is not asked again.
    QString start = folder;
    if (!start.endsWith(folderSeparator()))
        start += folderSeparator();
    struct stat rootInfo { };
    if (::stat(nativePath(start).constData(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode))
        return {};
    QSet<QPair<quint64, quint64>> visited{{quint64(rootInfo.st_dev), quint64(rootInfo.st_ino)}};
    QStringList files;
    QList<QPair<QString, dev_t>> level{{start, rootInfo.st_dev}};
    while (!level.isEmpty()) {
        QList<QPair<QString, dev_t>> next;
        for (const auto& [dir, device] : level) {
            loop_.yield();
            const QByteArray native = nativePath(dir);
            DIR* handle = ::opendir(native.constData());
            if (!handle) {
                const int error = errno;
                skip(dir.chopped(1),
                     QStringLiteral("its contents cannot be listed (%1); skipped")
                         .arg(QString::fromLocal8Bit(std::strerror(error))));
                continue;
            }
            QStringList here;
            while (const dirent* entry = ::readdir(handle)) {
                const char* n = entry->d_name;
                if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                    continue;
                unsigned char type = entry->d_type;
                quint64 dev = quint64(device), ino = quint64(entry->d_ino);
                bool readOnly = false;
                const QString name = pathFromNative(n);
                const bool wanted = !name.startsWith(QLatin1Char('~')) && matchesWildcard(name, pattern);
                if (type == DT_LNK || type == DT_UNKNOWN) {
                    struct stat info { };
                    if (::stat((native + n).constData(), &info) != 0) {
                        if (wanted)
                            skip(dir + name,
                                 errno == ENOENT ? QStringLiteral("is a link to nothing; skipped")
                                                 : QStringLiteral("cannot be looked at (%1); skipped")
                                                       .arg(QString::fromLocal8Bit(std::strerror(errno))));
                        continue;
                    }
                    type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
                    dev = quint64(info.st_dev);
                    ino = quint64(info.st_ino);
                }
                if (type != DT_DIR && type != DT_REG && wanted) {
                    const QString kind = nonRegularFileKind(dir + name);
                    skip(dir + name,
                         QStringLiteral("is %1, not a document file; skipped")
                             .arg(kind.isEmpty() ? QStringLiteral("no regular file") : kind));
                    continue;
                }
                if (type == DT_DIR) {
                    if (name.size() >= 260 || hasOddCharacters(name)) {
                        skip(dir + name,
                             QStringLiteral("is a folder whose name holds a control character or \"?\", "
                                            "or is longer than 259 characters; skipped"));
                        continue;
                    }
                    if (visited.contains({dev, ino}))
                        continue; // reached before: a link loop ends here
                    visited.insert({dev, ino});
                    next.append({dir + name + folderSeparator(), dev_t(dev)});
                } else if (type == DT_REG && wanted) {
                    if (name.startsWith(QLatin1Char('.'))) {
                        // Hidden (a dot name) and archive: left out unless read-only too.
                        struct stat info { };
                        readOnly = ::stat((native + n).constData(), &info) == 0 && !(info.st_mode & S_IWUSR);
                        if (!readOnly)
                            continue;
                    }
                    here.append(dir + name);
                }
            }
            ::closedir(handle);
            // As a person reads the folder (and as the window lists it), not
            // in the order the file system returns.
            sortAsPeopleRead(here);
            files.append(here);
        }
        std::sort(next.begin(), next.end(), [](const auto& a, const auto& b) { return readsBefore(a.first, b.first); });
        level = next;
    }
    return files;
#endif
}

} // namespace glintmark
