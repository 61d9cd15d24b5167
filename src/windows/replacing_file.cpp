#include "replacing_file.h"

#include <windows.h>

#include <utility>

namespace glintmark::windows {
namespace {

AutomationError fileAccessError(const std::wstring& path)
{
    return {error_number::pathFileAccess, L"Path/File access error: " + path};
}

std::wstring folderOf(const std::wstring& path)
{
    const std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos)
        return L".";
    if (cut == 0 || (cut == 2 && path[1] == L':'))
        return path.substr(0, cut + 1); // a drive's or the root folder keeps its separator
    return path.substr(0, cut);
}

} // namespace

ReplacingFile::ReplacingFile(std::wstring target, std::wstring temporary)
    : target_(std::move(target)), temporary_(std::move(temporary))
{
}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : target_(std::move(other.target_)), temporary_(std::exchange(other.temporary_, std::wstring())),
      written_(std::exchange(other.written_, nullptr)), committed_(other.committed_)
{
}

ReplacingFile::~ReplacingFile()
{
    closeWritten();
    if (!committed_ && !temporary_.empty())
        DeleteFileW(temporary_.c_str());
}

void ReplacingFile::closeWritten()
{
    if (written_)
        CloseHandle(written_);
    written_ = nullptr;
}

Outcome<ReplacingFile> ReplacingFile::beside(const std::wstring& target)
{
    wchar_t temporary[MAX_PATH + 1]{};
    if (GetTempFileNameW(folderOf(target).c_str(), L"glm", 0, temporary) == 0)
        return fileAccessError(target);
    return ReplacingFile(target, temporary);
}

Done ReplacingFile::write(const void* bytes, std::size_t size)
{
    closeWritten(); // written anew
    HANDLE file
        = CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fileAccessError(target_);
    const auto* next = static_cast<const char*>(bytes);
    bool written = true;
    while (size > 0 && written) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD done = 0;
        written = WriteFile(file, next, chunk, &done, nullptr) && done == chunk;
        next += done;
        size -= done;
    }
    if (!written) {
        CloseHandle(file);
        return fileAccessError(target_);
    }
    written_ = file; // flushed by the commit without opening it again
    return {};
}

Done ReplacingFile::commit()
{
    HANDLE file = written_
        ? written_
        : CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    written_ = nullptr;
    if (file == INVALID_HANDLE_VALUE)
        return fileAccessError(target_);
    const bool flushed = FlushFileBuffers(file);
    CloseHandle(file);
    if (!flushed
        || !MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fileAccessError(target_);
    committed_ = true;
    return {};
}

} // namespace glintmark::windows
