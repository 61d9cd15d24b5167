#pragma once
// A child process talking through two anonymous pipes of its own: its
// standard input and output (its standard error is this program's). A thread
// reads what it sends as it comes, and a wait for it wakes the moment
// something arrives. (QProcess waits by sleeping in growing steps, which
// made every answer of a reader cost milliseconds of sleep.)

#include "automation_error.h"

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace glintmark::windows {

// A command line for CreateProcess that gives the program exactly these
// arguments, as the C runtime and CommandLineToArgvW split them.
std::wstring commandLineFor(const std::wstring& program, const std::vector<std::wstring>& arguments);

class ChildProcess {
public:
    // Started without a console window of its own, inheriting only its
    // pipes and this program's standard error.
    static Outcome<std::unique_ptr<ChildProcess>> start(const std::wstring& program,
                                                        const std::vector<std::wstring>& arguments);
    ~ChildProcess(); // ends the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Every byte to the child's input; false when its input is closed.
    bool write(const char* bytes, std::size_t size);
    // What has arrived, at most `most` bytes, without waiting.
    std::size_t read(char* into, std::size_t most);
    std::size_t available();
    // Waits until something arrives or the child's output closes, at most `milliseconds`.
    void waitForOutput(DWORD milliseconds);
    // Whether its output closed (it ended) and everything it sent has been read.
    bool drained();
    // Closes its input: it sees the end of what it reads.
    void closeInput();
    bool ended() const;
    void kill();
    // Waits at most `milliseconds` for its end; its exit code, or nothing
    // when it still runs.
    std::optional<DWORD> exitCode(DWORD milliseconds);

    // The exit code of a child ended by kill().
    static constexpr UINT killedCode = 0xf291;

private:
    ChildProcess(HANDLE process, HANDLE input, HANDLE output);
    static DWORD WINAPI readingThread(void* child);
    void readOutput();

    HANDLE process_ = nullptr;
    HANDLE input_ = nullptr;  // the child's standard input, this end
    HANDLE output_ = nullptr; // its standard output, this end
    HANDLE reading_ = nullptr;
    std::mutex mutex_;
    std::condition_variable arrival_;
    std::condition_variable room_; // for the reading thread, while too much waits
    std::deque<std::vector<char>> arrived_;
    std::size_t offset_ = 0; // into arrived_.front()
    std::size_t waitingBytes_ = 0;
    bool closed_ = false;
    bool stopping_ = false;
};

} // namespace glintmark::windows
