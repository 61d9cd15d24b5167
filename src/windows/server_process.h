#pragma once
// The process an automation server runs in, when creating an object started
// one. Publisher is an out-of-process server: it can crash, hang on a dialog
// or stay behind after Quit, so the program keeps a handle on the instance
// it started (never on one the user had running) to end it when it must.

#include <windows.h>

#include <string>
#include <vector>

namespace glintmark::windows {

// The program file a registered class is served from ("MSPUB.EXE"), in
// lower case, from its LocalServer32 command line; empty when the class has
// none (not installed, or served in-process).
std::wstring localServerProgram(const std::wstring& programId);

// The processes running that program file now.
std::vector<DWORD> processesRunning(const std::wstring& program);

// A server process this program started. It is also put in a job object
// that ends it when the job's last handle closes: should this program itself
// end without letting go (killed, or a second Ctrl+C), the Publisher it
// started goes with it instead of staying behind unseen.
class ServerProcess {
public:
    ServerProcess() = default;
    explicit ServerProcess(DWORD processId); // opened to wait on and to end
    ServerProcess(ServerProcess&& other) noexcept;
    ServerProcess& operator=(ServerProcess&& other) noexcept;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess();

    explicit operator bool() const { return handle_ != nullptr; }
    HANDLE handle() const { return handle_; }
    DWORD id() const { return id_; }
    bool running() const;
    // Waits up to `milliseconds` for it to end of its own accord; ends it
    // when it has not. Returns whether it had to be ended.
    bool endUnlessGoneWithin(DWORD milliseconds);

private:
    void close();

    HANDLE handle_ = nullptr;
    HANDLE job_ = nullptr;
    DWORD id_ = 0;
};

// Calls `create`, then finds the process of `program` that the call started
// (none when it reused a running one, or when `program` is empty).
template <typename Create> auto startedBy(const std::wstring& program, Create create, ServerProcess& started)
{
    const std::vector<DWORD> before = program.empty() ? std::vector<DWORD>() : processesRunning(program);
    auto made = create();
    if (!program.empty()) {
        for (DWORD id : processesRunning(program)) {
            bool seen = false;
            for (DWORD old : before)
                seen = seen || old == id;
            if (!seen) {
                started = ServerProcess(id);
                break;
            }
        }
    }
    return made;
}

} // namespace glintmark::windows
