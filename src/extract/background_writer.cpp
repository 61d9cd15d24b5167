/*
 * Runs write jobs on a thread pool, making submit() wait while a job's bytes do not fit the
 * budget.
 */
#include "background_writer.h"

namespace glintmark {

BackgroundWriter::BackgroundWriter(int threads, qint64 budgetBytes) : budget_(budgetBytes)
{
    pool_.setMaxThreadCount(std::max(1, threads));
}

BackgroundWriter::~BackgroundWriter()
{
    pool_.waitForDone();
}

std::shared_future<Status> BackgroundWriter::submit(qint64 bytes, std::function<Status()> write)
{
    {
        std::unique_lock lock(mutex_);
        // A job larger than the whole budget is let in once nothing is held, rather than waiting
        // forever.
        done_.wait(lock, [&] { return held_ == 0 || held_ + bytes <= budget_; });
        held_ += bytes;
    }
    // Shared because packaged_task is move-only and the pool's std::function needs a copyable
    // callable.
    auto task = std::make_shared<std::packaged_task<Status()>>(std::move(write));
    std::shared_future<Status> result = task->get_future().share();
    pool_.start([this, task, bytes] {
        (*task)();
        {
            std::lock_guard lock(mutex_);
            held_ -= bytes;
        }
        done_.notify_all();
    });
    return result;
}

} // namespace glintmark
