#pragma once
// One run at a time writes into a folder. Two runs naming pictures in one
// folder at once would each find a name free and both take it, and one
// picture would be lost without a word; the second run waits instead. The
// lock is the system's own (flock on the folder on Linux, a named mutex on
// Windows), so it ends with the process that held it, however it ends.

#include <QString>

namespace glintmark {

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock() { release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    enum class Outcome {
        Taken,   // this object holds the folder now
        Busy,    // another run holds it
        Unusable // the folder cannot be opened (missing): nothing to hold
    };
    // Takes the folder if nobody else holds it; releases what was held before.
    Outcome tryTake(const QString& folder);
    void release();
    bool holds() const { return !folder_.isEmpty(); }
    // Whether this object holds that folder (named as tryTake takes it).
    bool holds(const QString& folder) const { return holds() && folder_ == normalised(folder); }
    const QString& folder() const { return folder_; }

private:
    static QString normalised(const QString& folder);
    QString folder_;
#ifdef Q_OS_WIN
    void* handle_ = nullptr;
#else
    int descriptor_ = -1;
#endif
};

} // namespace glintmark
