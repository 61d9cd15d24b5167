#include "whole_file.h"

#include "disk_waits.h"
#include "platform/native_path.h"
#include "platform/sha256.h"
#include "platform/temporary_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#ifdef Q_OS_WIN
#include "windows/replacing_file.h"

#include <QBuffer>
#endif
#ifdef Q_OS_LINUX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace glintmark {

namespace {

// The digests of the files written, by name, while a manifest wants them.
struct WrittenDigests {
    std::mutex mutex;
    std::atomic<bool> kept{false};
    QHash<QString, QByteArray> byName;
};

WrittenDigests& writtenDigests()
{
    static WrittenDigests digests;
    return digests;
}

void rememberDigest(const QString& name, QByteArray digest)
{
    WrittenDigests& digests = writtenDigests();
    if (digest.isEmpty())
        return;
    std::lock_guard lock(digests.mutex);
    digests.byName.insert(name, std::move(digest));
}

// Passes what is written on to a file, taking its digest as it goes.
class DigestingDevice final : public QIODevice {
public:
    explicit DigestingDevice(QIODevice& target) : target_(target) { open(QIODevice::WriteOnly); }
    QByteArray digest() { return digest_.hexResult(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* bytes, qint64 size) override
    {
        const qint64 written = target_.write(bytes, size);
        if (written > 0)
            digest_.add(bytes, written);
        return written;
    }

private:
    QIODevice& target_;
    Sha256 digest_;
};

// Writes through `write` into the file, taking the file's digest on the way
// when digests are kept.
bool writeInto(QIODevice& file, const std::function<bool(QIODevice&)>& write, const QString& name)
{
    if (!writtenDigests().kept)
        return write(file);
    DigestingDevice digesting(file);
    if (!write(digesting))
        return false;
    rememberDigest(name, digesting.digest());
    return true;
}

RunError accessError()
{
    return RunError{error_number::pathFileAccess, QStringLiteral("Path/File access error")};
}

#if defined(Q_OS_WIN)
// The Windows layer's whole file, the one GDI+'s pictures are written
// through too: a temporary file of its naming beside the target ("glm….tmp",
// which removeLeftoverTemporaryFiles knows), flushed, then moved over it.
Status writeSynced(const QString& name, const std::function<bool(QIODevice&)>& write)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !writeInto(buffer, write, name))
            return accessError();
    }
    windows::Outcome<windows::ReplacingFile> file = windows::ReplacingFile::beside(name.toStdWString());
    if (!file) {
        const QFileInfo folder(QFileInfo(name).absolutePath());
        return folder.isDir() ? errors::permissionDenied(name) : errors::pathNotFound(name);
    }
    if (!file.value().write(bytes.constData(), size_t(bytes.size())) || !file.value().commit())
        return accessError();
    return {};
}
#elif !defined(Q_OS_LINUX)
Status writeSynced(const QString& name, const std::function<bool(QIODevice&)>& write)
{
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return file.error() == QFileDevice::PermissionsError ? errors::permissionDenied(name)
                                                             : errors::pathNotFound(name);
    if (!writeInto(file, write, name)) {
        file.cancelWriting();
        return accessError();
    }
    if (!file.commit())
        return accessError();
    return {};
}
#endif

#ifdef Q_OS_LINUX

void removeQuietly(const QString& path)
{
    const QByteArray name = nativePath(path);
    ::unlink(name.constData());
    temporary_files::forget(name);
}

// A temporary file named for good.
bool renameTemporary(const QString& temporary, const QString& name)
{
    const QByteArray from = nativePath(temporary);
    if (::rename(from.constData(), nativePath(name).constData()) != 0)
        return false;
    temporary_files::forget(from);
    return true;
}

// What a failed open or rename of `name` tells the user, from errno.
RunError failureToPlace(const QString& name, int error)
{
    return error == EACCES || error == EPERM || error == EROFS ? errors::permissionDenied(name)
                                                               : errors::pathNotFound(name);
}

// A temporary file's name beside `name`: short and of a fixed length, so
// that any name the file system allows can be written (a name of 250 bytes
// and a suffix would not fit), hidden, and of this program's own making.
QString temporaryBeside(const QString& name)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString temporary = QFileInfo(name).path() + QStringLiteral("/.glintmark-");
    for (int i = 0; i < 10; ++i)
        temporary += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return temporary + QStringLiteral(".part");
}

// Writes the bytes to a new temporary file beside `name`, with the
// permissions a new file or the one it replaces would have; synced to disk
// when asked. Otherwise its way to the disk is only started, and the group
// commit waits for it with the others.
Result<StagedFile> stage(const QString& name, const std::function<bool(QIODevice&)>& write, bool sync = false)
{
    const QByteArray target = nativePath(name);
    struct stat existing { };
    const bool replacing = ::stat(target.constData(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode))
        return errors::pathNotFound(name); // as when the file is written on its own
    QString temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = temporaryBeside(name);
        descriptor = ::open(nativePath(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            return failureToPlace(name, errno);
    }
    if (descriptor >= 0 && !temporary_files::add(nativePath(temporary))) { // the program is ending
        ::close(descriptor);
        removeQuietly(temporary);
        return accessError();
    }
    if (descriptor < 0)
        return errors::pathNotFound(name);
    if (replacing)
        (void)::fchmod(descriptor, existing.st_mode & 07777);
    bool whole = false;
    {
        QFile file;
        if (file.open(descriptor, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            whole = writeInto(file, write, name) && file.flush();
    }
    if (whole && !sync) // begun now, without waiting: by the commit it is mostly done
        (void)::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
    whole = whole && (!sync || ::fdatasync(descriptor) == 0);
    struct stat written { };
    whole = whole && ::fstat(descriptor, &written) == 0;
    whole = ::close(descriptor) == 0 && whole;
    if (!whole) {
        removeQuietly(temporary);
        return accessError();
    }
    return StagedFile{temporary, name, quint64(written.st_dev), qint64(written.st_size)};
}

// On its own: written whole and synced under a temporary name, then named.
Status writeSynced(const QString& name, const std::function<bool(QIODevice&)>& write)
{
    auto staged = stage(name, write, true);
    if (!staged)
        return staged.error();
    if (!renameTemporary(staged.value().temporary, name)) {
        const int error = errno; // before removing the temporary file changes it
        removeQuietly(staged.value().temporary);
        return failureToPlace(name, error);
    }
    return {};
}

// Files flushed one by one are waited for side by side, by this many threads.
constexpr size_t flushThreads = 8;

#endif

thread_local GroupedWrites* currentGroup = nullptr;

} // namespace

Status writeWholeFile(const QString& name, const std::function<bool(QIODevice&)>& write)
{
#ifdef Q_OS_LINUX
    if (GroupedWrites* group = GroupedWrites::current(); group && group->canStage()) {
        auto staged = stage(name, write);
        if (!staged)
            return staged.error();
        group->stage(std::move(staged).value());
        return {};
    }
#endif
    return writeSynced(name, write);
}

void keepWrittenDigests(bool keep)
{
    writtenDigests().kept = keep;
}

QByteArray takeWrittenDigest(const QString& name)
{
    WrittenDigests& digests = writtenDigests();
    std::lock_guard lock(digests.mutex);
    return digests.byName.take(name);
}

void removeLeftoverTemporaryFiles(const QString& folder)
{
#ifdef Q_OS_LINUX
    static const QRegularExpression ours(QStringLiteral("^\\.glintmark-[A-Za-z0-9]{10}\\.part$"));
    QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral(".glintmark-*.part")}, QDir::Files | QDir::Hidden))
        if (ours.match(name).hasMatch())
            removeQuietly(dir.filePath(name));
#elif defined(Q_OS_WIN)
    // Whole files take GetTempFileName's names beside their own: "glm", up
    // to four hex digits, ".tmp".
    static const QRegularExpression ours(QStringLiteral("^glm[0-9A-Fa-f]{1,4}\\.tmp$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("glm*.tmp")}, QDir::Files | QDir::Hidden))
        if (ours.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
#else
    Q_UNUSED(folder); // temporary files there are QSaveFile's, named after their file
#endif
}

bool GroupCommit::available()
{
#ifdef Q_OS_LINUX
    return true;
#else
    return false;
#endif
}

GroupCommit::GroupCommit(qint64 othersAllowance, std::chrono::milliseconds groupWait)
    : othersAllowance_(othersAllowance), groupWait_(groupWait), thread_([this] { run(); })
{
}

GroupCommit::~GroupCommit()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void GroupCommit::hand(StagedFile file, std::function<void(Status)> done)
{
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (waiting_.empty())
            oldest_ = std::chrono::steady_clock::now();
        waiting_.push_back({std::move(file), std::move(done)});
        // The first starts the clock, a full group ends the wait; between
        // them nobody needs waking.
        wake = waiting_.size() == 1 || waiting_.size() >= groupSize;
    }
    if (wake)
        wake_.notify_one();
}

void GroupCommit::hurry()
{
    {
        std::lock_guard lock(mutex_);
        hurried_ = true;
    }
    wake_.notify_one();
}

void GroupCommit::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty())
            return; // stopping, and nothing left
        wake_.wait_until(lock, oldest_ + groupWait_,
                         [&] { return stopping_ || hurried_ || waiting_.size() >= groupSize; });
        hurried_ = false;
        std::deque<Waiting> group;
        group.swap(waiting_);
        lock.unlock();
        commitGroup(group);
        lock.lock();
    }
}

void GroupCommit::commitGroup(std::deque<Waiting>& group)
{
#ifdef Q_OS_LINUX
    // Every file's way to the disk began when it was staged. The files of
    // one file system, when there are enough of them, are waited for with
    // one flush of it; the rest are flushed side by side, so that the file
    // system joins them into few commits of its journal.
    std::vector<char> flushed(group.size(), 0);
    std::map<quint64, std::vector<size_t>> byFileSystem;
    for (size_t k = 0; k < group.size(); ++k)
        byFileSystem[group[k].file.fileSystem].push_back(k);
    // Asked once, and only of a group with enough files on one file system.
    std::optional<bool> othersWriteLittle;
    auto othersWriteLittleNow = [&] {
        if (!othersWriteLittle) {
            qint64 groupBytes = 0;
            for (const Waiting& w : group)
                groupBytes += w.file.bytes;
            const std::optional<qint64> unwritten = disk_waits::unwrittenBytes();
            othersWriteLittle = unwritten && *unwritten <= groupBytes + othersAllowance_;
        }
        return *othersWriteLittle;
    };
    std::vector<size_t> oneByOne;
    for (const auto& [fileSystem, members] : byFileSystem) {
        if (members.size() >= flushedTogetherFrom && othersWriteLittleNow()) {
            ++diskWaits_;
            if (disk_waits::flushFileSystemOf(group[members.front()].file.temporary)) {
                for (size_t k : members)
                    flushed[k] = disk_waits::reachedDiskWhole(group[k].file.temporary);
                continue;
            }
        }
        oneByOne.insert(oneByOne.end(), members.begin(), members.end());
    }
    diskWaits_ += oneByOne.size();
    std::atomic<size_t> next{0};
    std::vector<std::thread> flushers;
    for (size_t i = 0; i < std::min(oneByOne.size(), flushThreads); ++i)
        flushers.emplace_back([&] {
            for (size_t n = next++; n < oneByOne.size(); n = next++)
                flushed[oneByOne[n]] = disk_waits::flushFile(group[oneByOne[n]].file.temporary);
        });
    for (std::thread& t : flushers)
        t.join();
    for (size_t k = 0; k < group.size(); ++k) {
        Waiting& w = group[k];
        Status status;
        if (!flushed[k] || !renameTemporary(w.file.temporary, w.file.name)) {
            removeQuietly(w.file.temporary);
            status = accessError();
        }
        w.done(status);
    }
#else
    for (Waiting& w : group) {
        QFile::remove(w.file.temporary);
        w.done(accessError()); // never staged here: writeWholeFile syncs each file
    }
#endif
}

GroupedWrites::GroupedWrites(GroupCommit& commit) : commit_(commit), outer_(currentGroup)
{
    currentGroup = this;
}

GroupedWrites::~GroupedWrites()
{
    currentGroup = outer_;
    if (staged_) {
        QFile::remove(staged_->temporary);
        temporary_files::forget(nativePath(staged_->temporary));
    }
}

GroupedWrites* GroupedWrites::current()
{
    return currentGroup;
}

void GroupedWrites::finish(const Status& status, std::function<void(Status)> done)
{
    if (!staged_ || !status) {
        done(status);
        return;
    }
    commit_.hand(std::move(*staged_), std::move(done));
    staged_.reset();
}

} // namespace glintmark
