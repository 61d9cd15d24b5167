#pragma once
// Encodes and writes pictures on worker threads while the walk goes on to
// the next shape: a JPEG takes longer to encode than the next picture takes
// to arrive. Files written here take their names in groups, after one wait
// for the disk each group (see whole_file.h), where the system allows.
// What is held waiting stays within a budget of pixels. Where Qt has no
// threads (the browser's engine) each write is done as it is handed over.

#include "platform/run_error.h"
#include "whole_file.h"

#include <QtGlobal>
#if QT_CONFIG(thread)
#include <QThreadPool>
#endif
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>

namespace glintmark {

class BackgroundWriter {
public:
    // groupWait: how long a file waits at most for others to be named with.
    BackgroundWriter(int threads, qint64 budgetBytes, std::chrono::milliseconds groupWait = GroupCommit::longestWait);
    ~BackgroundWriter(); // waits for every write handed to it
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Runs `write` on a worker. Waits first while the writes not yet done
    // hold more than the budget (a single larger one goes alone). The
    // future is ready when the file written has its name.
    std::shared_future<Status> submit(qint64 bytes, std::function<Status()> write);

    // Waits for a file handed over, which is named as soon as it is
    // written, not when more have gathered: its outcome.
    Status waitFor(const std::shared_future<Status>& written);

private:
    using Promise = std::shared_ptr<std::promise<Status>>;
    // Writes one file and tells its outcome, on a worker where there are any.
    void write(const Promise& promise, const std::function<Status()>& write, qint64 bytes);

    std::optional<GroupCommit> commit_; // outlives the workers that hand it files
#if QT_CONFIG(thread)
    QThreadPool pool_;
#endif
    std::mutex mutex_;
    std::condition_variable done_;
    qint64 budget_;
    qint64 held_ = 0;
};

} // namespace glintmark
