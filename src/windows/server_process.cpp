/*
 * Finds the executable behind a registered automation server, lists the processes running it, and
 * holds one process so that it can be ended. The name from localServerProgram is in lower case,
 * the form processesRunning compares with. A ServerProcess owns a process handle and, where
 * possible, a job that kills the process when its last handle closes, so destroying or overwriting
 * the object can end the process too.
 */
#include "server_process.h"

#include <objbase.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>
#include <utility>

namespace glintmark::windows {
namespace {

std::wstring lowerCase(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

// The program file of a command line: quoted, or up to the first space.
std::wstring programFileOf(const std::wstring& command)
{
    std::wstring path;
    if (!command.empty() && command.front() == L'"') {
        // For "C:\a b\c.exe" -x the closing quote is at 13, so 12 characters are taken from
        // position 1, and the part after the last slash is c.exe.
        const std::size_t end = command.find(L'"', 1);
        path = command.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
    } else {
        path = command.substr(0, command.find(L' '));
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

std::wstring localServerProgram(const std::wstring& programId)
{
    CLSID classId;
    if (FAILED(CLSIDFromProgID(programId.c_str(), &classId)))
        return {};
    wchar_t* text = nullptr;
    if (FAILED(StringFromCLSID(classId, &text)))
        return {};
    const std::wstring key = L"CLSID\\" + std::wstring(text) + L"\\LocalServer32";
    CoTaskMemFree(text);
    wchar_t command[MAX_PATH * 2] = {};
    // The size is in bytes: 520 characters less one make 1,038, which keeps a zero at the end of
    // the cleared buffer. A longer command fails and gives an empty name.
    DWORD size = sizeof(command) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, command, &size) != ERROR_SUCCESS)
        return {};
    return lowerCase(programFileOf(command));
}

std::vector<DWORD> processesRunning(const std::wstring& program)
{
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (lowerCase(entry.szExeFile) == program)
            found.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

ServerProcess::ServerProcess(DWORD processId)
    : handle_(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_SET_QUOTA | PROCESS_QUERY_LIMITED_INFORMATION,
                          FALSE, processId)),
      id_(processId)
{
    // Assigning a process to a job needs PROCESS_SET_QUOTA. If that right is refused, a handle
    // without it can still wait for the process and end it.
    if (!handle_)
        handle_ = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!handle_)
        return;
    job_ = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
    limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // Without a job the process is still ended by letting go; only a sudden
    // end of this program would leave it.
    if (job_
        && (!SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limit, sizeof limit)
            || !AssignProcessToJobObject(job_, handle_))) {
        // The process was never assigned when either step failed, so closing the job here does not
        // kill it.
        CloseHandle(job_);
        job_ = nullptr;
    }
}

ServerProcess::ServerProcess(ServerProcess&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), job_(std::exchange(other.job_, nullptr)),
      id_(std::exchange(other.id_, 0))
{
}

ServerProcess& ServerProcess::operator=(ServerProcess&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        job_ = std::exchange(other.job_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

ServerProcess::~ServerProcess()
{
    close();
}

void ServerProcess::close()
{
    if (job_)
        CloseHandle(job_); // ends the process if it is still there
    if (handle_)
        CloseHandle(handle_);
    job_ = handle_ = nullptr;
}

bool ServerProcess::running() const
{
    return handle_ && WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT;
}

bool ServerProcess::endUnlessGoneWithin(DWORD milliseconds)
{
    // Only a timeout means the process is still there; an empty object or a finished process gives
    // false.
    if (!handle_ || WaitForSingleObject(handle_, milliseconds) != WAIT_TIMEOUT)
        return false;
    TerminateProcess(handle_, 1);
    // TerminateProcess returns before the process is gone, so this waits for the actual end, 5
    // seconds at most.
    WaitForSingleObject(handle_, 5000);
    return true;
}

} // namespace glintmark::windows
