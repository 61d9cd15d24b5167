#include "background_writer.h"

namespace glintmark {

BackgroundWriter::BackgroundWriter(int threads, qint64 budgetBytes, std::chrono::milliseconds groupWait)
    : budget_(budgetBytes)
{
    if (GroupCommit::available())
        commit_.emplace(GroupCommit::othersUnwrittenAllowed, groupWait);
#if QT_CONFIG(thread)
    pool_.setMaxThreadCount(std::max(1, threads));
#else
    Q_UNUSED(threads);
#endif
}

BackgroundWriter::~BackgroundWriter()
{
#if QT_CONFIG(thread)
    pool_.waitForDone();
#endif
}

std::shared_future<Status> BackgroundWriter::submit(qint64 bytes, std::function<Status()> write)
{
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return held_ == 0 || held_ + bytes <= budget_; });
        held_ += bytes;
    }
    auto promise = std::make_shared<std::promise<Status>>();
    std::shared_future<Status> result = promise->get_future().share();
#if QT_CONFIG(thread)
    pool_.start([this, promise, write = std::move(write), bytes] { this->write(promise, write, bytes); });
#else
    this->write(promise, write, bytes);
#endif
    return result;
}

void BackgroundWriter::write(const Promise& promise, const std::function<Status()>& write, qint64 bytes)
{
    auto tell = [promise](const Status& status) { promise->set_value(status); };
    try {
        if (commit_) {
            GroupedWrites grouped(*commit_);
            const Status status = write();
            grouped.finish(status, tell);
        } else {
            tell(write());
        }
    } catch (...) {
        promise->set_exception(std::current_exception());
    }
    {
        std::lock_guard lock(mutex_);
        held_ -= bytes;
    }
    done_.notify_all();
}

Status BackgroundWriter::waitFor(const std::shared_future<Status>& written)
{
    // Asked again until the file is done: a hurry that comes while the file
    // is still being encoded goes to the group waiting then, and the file,
    // handed on later, would wait its own group's whole time.
    if (commit_)
        while (written.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            commit_->hurry();
            written.wait_for(std::chrono::milliseconds(1));
        }
    return written.get();
}

} // namespace glintmark
