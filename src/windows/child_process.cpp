#include "child_process.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace glintmark::windows {

namespace {

// Each pipe holds this much before a writer waits: a request always fits,
// and a large answer crosses in few pieces.
constexpr DWORD pipeBytes = 1 << 20;
// What has arrived and waits to be taken, at most: past it the child's
// writes wait, so a child that floods its output cannot fill the memory.
constexpr std::size_t mostWaitingBytes = std::size_t(64) << 20;

void closeHandle(HANDLE& handle)
{
    if (handle && handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    handle = nullptr;
}

AutomationError lastError(const wchar_t* what)
{
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    const DWORD length
        = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring said = length ? std::wstring(text, length) : L"error " + std::to_wstring(code);
    LocalFree(text);
    while (!said.empty() && (said.back() == L'\n' || said.back() == L'\r' || said.back() == L' '))
        said.pop_back();
    return {error_number::pathFileAccess, std::wstring(what) + L": " + said};
}

// One argument as the C runtime reads it back: quoted when it holds a space,
// a tab or a quote (or is empty), its quotes and the backslashes before
// them and before the closing quote doubled.
std::wstring quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

} // namespace

std::wstring commandLineFor(const std::wstring& program, const std::vector<std::wstring>& arguments)
{
    std::wstring line = quoted(program);
    for (const std::wstring& argument : arguments)
        line += L" " + quoted(argument);
    return line;
}

Outcome<std::unique_ptr<ChildProcess>> ChildProcess::start(const std::wstring& program,
                                                           const std::vector<std::wstring>& arguments)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childInput = nullptr, input = nullptr, output = nullptr, childOutput = nullptr;
    auto closeAll = [&] { closeHandle(childInput), closeHandle(input), closeHandle(output), closeHandle(childOutput); };
    if (!CreatePipe(&childInput, &input, &inheritable, pipeBytes)
        || !CreatePipe(&output, &childOutput, &inheritable, pipeBytes)) {
        const AutomationError error = lastError(L"no pipe for the child");
        closeAll();
        return error;
    }
    SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
    // Only the child's own ends are inherited: the list keeps every other
    // inheritable handle of this program (files, other children's pipes) out.
    std::vector<HANDLE> inherited{childInput, childOutput};
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE), childErrors = nullptr;
    if (errors && errors != INVALID_HANDLE_VALUE
        && DuplicateHandle(GetCurrentProcess(), errors, GetCurrentProcess(), &childErrors, 0, TRUE,
                           DUPLICATE_SAME_ACCESS))
        inherited.push_back(childErrors);
    SIZE_T listBytes = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listBytes);
    std::vector<char> listSpace(listBytes);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listSpace.data());
    const bool listed = InitializeProcThreadAttributeList(list, 1, 0, &listBytes)
        && UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                     inherited.size() * sizeof(HANDLE), nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = childInput;
    startup.StartupInfo.hStdOutput = childOutput;
    startup.StartupInfo.hStdError = childErrors;
    startup.lpAttributeList = list;
    std::wstring line = commandLineFor(program, arguments);
    PROCESS_INFORMATION started{};
    const bool made = listed
        && CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                          nullptr, &startup.StartupInfo, &started);
    const AutomationError error = made ? AutomationError{} : lastError(L"the child did not start");
    if (listed)
        DeleteProcThreadAttributeList(list);
    // The child's ends are its own now: once it ends, its output pipe breaks.
    closeHandle(childInput), closeHandle(childOutput), closeHandle(childErrors);
    if (!made) {
        closeAll();
        return error;
    }
    CloseHandle(started.hThread);
    auto child = std::unique_ptr<ChildProcess>(new ChildProcess(started.hProcess, input, output));
    if (!child->reading_) {
        const AutomationError noThread = lastError(L"no thread to read the child's output");
        return noThread; // the child is ended with it
    }
    return child;
}

ChildProcess::ChildProcess(HANDLE process, HANDLE input, HANDLE output)
    : process_(process), input_(input), output_(output)
{
    reading_ = CreateThread(nullptr, 0, &ChildProcess::readingThread, this, 0, nullptr);
}

ChildProcess::~ChildProcess()
{
    if (!ended()) {
        kill();
        WaitForSingleObject(process_, 2000);
    }
    closeHandle(input_);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    if (reading_) {
        // Its output broke when it ended; should a read still wait, it is cancelled.
        CancelSynchronousIo(reading_);
        WaitForSingleObject(reading_, INFINITE);
        closeHandle(reading_);
    }
    closeHandle(output_);
    closeHandle(process_);
}

DWORD WINAPI ChildProcess::readingThread(void* child)
{
    static_cast<ChildProcess*>(child)->readOutput();
    return 0;
}

void ChildProcess::readOutput()
{
    // One read takes whatever has arrived, up to a pipe's worth.
    std::vector<char> space(pipeBytes);
    for (;;) {
        DWORD got = 0;
        const bool read = ReadFile(output_, space.data(), DWORD(space.size()), &got, nullptr) && got > 0;
        {
            std::unique_lock lock(mutex_);
            if (read) {
                arrived_.emplace_back(space.data(), space.data() + got);
                waitingBytes_ += got;
            } else {
                closed_ = true; // its end closed: it has ended
            }
            arrival_.notify_all();
            room_.wait(lock, [&] { return waitingBytes_ < mostWaitingBytes || stopping_; });
            if (!read || stopping_)
                return;
        }
    }
}

bool ChildProcess::write(const char* bytes, std::size_t size)
{
    while (size > 0) {
        DWORD put = 0;
        if (!input_ || !WriteFile(input_, bytes, DWORD(std::min<std::size_t>(size, pipeBytes)), &put, nullptr)
            || put == 0)
            return false;
        bytes += put;
        size -= put;
    }
    return true;
}

std::size_t ChildProcess::read(char* into, std::size_t most)
{
    std::lock_guard lock(mutex_);
    std::size_t got = 0;
    while (got < most && !arrived_.empty()) {
        const std::vector<char>& piece = arrived_.front();
        const std::size_t take = std::min(most - got, piece.size() - offset_);
        std::memcpy(into + got, piece.data() + offset_, take);
        got += take;
        offset_ += take;
        if (offset_ == piece.size()) {
            arrived_.pop_front();
            offset_ = 0;
        }
    }
    waitingBytes_ -= got;
    room_.notify_all();
    return got;
}

std::size_t ChildProcess::available()
{
    std::lock_guard lock(mutex_);
    return waitingBytes_;
}

void ChildProcess::waitForOutput(DWORD milliseconds)
{
    std::unique_lock lock(mutex_);
    arrival_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return !arrived_.empty() || closed_; });
}

bool ChildProcess::drained()
{
    std::lock_guard lock(mutex_);
    return closed_ && arrived_.empty();
}

void ChildProcess::closeInput()
{
    closeHandle(input_);
}

bool ChildProcess::ended() const
{
    return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
}

void ChildProcess::kill()
{
    if (!ended())
        TerminateProcess(process_, killedCode);
}

std::optional<DWORD> ChildProcess::exitCode(DWORD milliseconds)
{
    if (WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

} // namespace glintmark::windows
