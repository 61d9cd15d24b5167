#pragma once
// Ends an automation server whose call has not come back in time. A call
// into a Publisher that waits on a dialog never returns, and the calling
// thread waits inside it; ending the server's process makes the call fail,
// so the run goes on with the next document.

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace glintmark::windows {

class CallWatchdog {
public:
    CallWatchdog();
    ~CallWatchdog();
    CallWatchdog(const CallWatchdog&) = delete;
    CallWatchdog& operator=(const CallWatchdog&) = delete;

    // Watches one call: the process is ended when the call is still out
    // after `milliseconds`.
    void arm(HANDLE process, DWORD milliseconds);
    // The call came back; returns whether the process was ended meanwhile.
    bool disarm();

private:
    void watch();

    std::mutex mutex_;
    std::condition_variable changed_;
    HANDLE process_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    bool armed_ = false;
    bool fired_ = false;
    bool stopping_ = false;
    std::thread thread_; // last: started once the rest is in place
};

} // namespace glintmark::windows
