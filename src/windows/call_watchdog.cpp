/*
 * Runs a background thread that sleeps until the armed deadline and then ends the process if the
 * call is still out. Flags, handle and deadline are shared under one mutex, and arm wakes the
 * thread to take up a new deadline.
 */
#include "call_watchdog.h"

namespace glintmark::windows {

CallWatchdog::CallWatchdog() : thread_([this] { watch(); }) { }

CallWatchdog::~CallWatchdog()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void CallWatchdog::arm(HANDLE process, DWORD milliseconds)
{
    {
        std::lock_guard lock(mutex_);
        process_ = process;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        armed_ = true;
        fired_ = false;
    }
    changed_.notify_all();
}

bool CallWatchdog::disarm()
{
    // The process is ended under this same lock, so once disarm returns the thread no longer uses
    // the handle.
    std::lock_guard lock(mutex_);
    armed_ = false;
    process_ = nullptr;
    return fired_;
}

void CallWatchdog::watch()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!armed_) {
            changed_.wait(lock);
            continue;
        }
        // A timeout alone is not enough: before the thread has the lock back, disarm may have
        // ended the watch or arm may have set a later deadline.
        if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ && !fired_
            && std::chrono::steady_clock::now() >= deadline_) {
            TerminateProcess(process_, 1);
            fired_ = true;
            armed_ = false;
        }
    }
}

} // namespace glintmark::windows
