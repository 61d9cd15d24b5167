#pragma once
// Every picture file is written to a temporary file beside its name and
// takes the name only when whole, so a crash or a full disk never leaves a
// part of a picture under a picture's name.
//
// On its own a file is synced to disk before it takes its name. On a thread
// inside a GroupedWrites scope (the workers that write a batch's pictures)
// the temporary file is only written; the scope then hands it to a
// GroupCommit, which flushes many files at once and names them together:
// one wait for the disk per group and file system instead of one per file.

#include "platform/run_error.h"

#include <QIODevice>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace glintmark {

// `write` puts the file's bytes into the device it is given; false if it
// could not.
Status writeWholeFile(const QString& name, const std::function<bool(QIODevice&)>& write);

// While kept, each file written whole leaves its digest (SHA-256, in
// hexadecimal, of the bytes as they went to disk) for takeWrittenDigest: a
// manifest records every file's without reading the file back.
void keepWrittenDigests(bool keep);
// The digest the file of this name was written with, once; empty when none
// was kept (it was written another way, or digests are not kept).
QByteArray takeWrittenDigest(const QString& name);

// Removes the temporary files of this program's naming in the folder: what a
// killed run left. Only for a folder no other run is writing into.
void removeLeftoverTemporaryFiles(const QString& folder);

// A file written whole under a temporary name, waiting for its own.
struct StagedFile {
    QString temporary;
    QString name;
    quint64 fileSystem = 0; // the device it lies on: files of one are flushed together
    qint64 bytes = 0;
};

// A thread that gives staged files their names in groups: files handed over
// are gathered until enough wait, someone waits for one of them, or the
// oldest has waited a while; then they are flushed to disk (their writes
// began when they were staged) and renamed. The files of a group that lie
// on one file system are flushed by one call for that file system. That
// call also waits for every other program's writes to it, so a few files
// alone, or any while the system holds much more unwritten data than the
// group, are flushed each by itself.
class GroupCommit {
public:
    // From this many files on one file system, they are flushed together,
    // unless the system's unwritten data is more than theirs and the
    // allowance for others' writes.
    static constexpr size_t flushedTogetherFrom = 8;
    static constexpr qint64 othersUnwrittenAllowed = qint64(64) << 20;

    explicit GroupCommit(qint64 othersAllowance = othersUnwrittenAllowed,
                         std::chrono::milliseconds groupWait = longestWait);
    ~GroupCommit(); // names every file handed over first
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    // Whether this system can stage files and flush them later.
    static bool available();

    static constexpr size_t groupSize = 256;
    // How long the first file of a group waits at most for others.
    static constexpr std::chrono::milliseconds longestWait{50};

    // `done` is told, on the commit's thread, when the file has its name or
    // why it has not (its temporary file is then removed).
    void hand(StagedFile file, std::function<void(Status)> done);
    // Somebody waits for a file handed over: what waits is committed now
    // (a file handed later waits for its own group again).
    void hurry();
    // How many times the commit has waited for a disk so far.
    size_t diskWaits() const { return diskWaits_; }

private:
    struct Waiting {
        StagedFile file;
        std::function<void(Status)> done;
    };
    void run();
    void commitGroup(std::deque<Waiting>& group);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Waiting> waiting_;
    std::chrono::steady_clock::time_point oldest_; // when the first of waiting_ came
    bool hurried_ = false;
    bool stopping_ = false;
    [[maybe_unused]] const qint64 othersAllowance_; // read where file systems are flushed whole
    const std::chrono::milliseconds groupWait_;
    std::atomic<size_t> diskWaits_{0};
    std::thread thread_;
};

// While alive, writeWholeFile on this thread stages its (first) file instead
// of syncing it; finish() hands it on.
class GroupedWrites {
public:
    explicit GroupedWrites(GroupCommit& commit);
    ~GroupedWrites(); // a staged file never handed on is removed
    GroupedWrites(const GroupedWrites&) = delete;
    GroupedWrites& operator=(const GroupedWrites&) = delete;

    // With the outcome of the work that wrote: a staged file goes to the
    // commit, which tells `done`; otherwise `done` hears `status` now.
    void finish(const Status& status, std::function<void(Status)> done);

    static GroupedWrites* current();
    bool canStage() const { return !staged_.has_value(); }
    void stage(StagedFile file) { staged_ = std::move(file); }

private:
    GroupCommit& commit_;
    std::optional<StagedFile> staged_;
    GroupedWrites* outer_;
};

} // namespace glintmark
