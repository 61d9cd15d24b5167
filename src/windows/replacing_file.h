#pragma once
// A file written whole or not at all: the content goes to a temporary file
// beside the target, is flushed to disk, and then moved over the target in
// one step. A file left unfinished is removed.

#include "automation_error.h"

#include <cstddef>
#include <string>

namespace glintmark::windows {

class ReplacingFile {
public:
    static Outcome<ReplacingFile> beside(const std::wstring& target);
    ReplacingFile(ReplacingFile&& other) noexcept;
    ReplacingFile& operator=(ReplacingFile&&) = delete;
    ReplacingFile(const ReplacingFile&) = delete;
    ~ReplacingFile(); // removes the temporary file unless it was committed

    const std::wstring& temporaryPath() const { return temporary_; }
    // The whole content, in one go; the file stays open for the commit.
    Done write(const void* bytes, std::size_t size);
    // To disk, then over the target (what was written to temporaryPath()
    // by another hand, as GDI+ writes, too).
    Done commit();

private:
    ReplacingFile(std::wstring target, std::wstring temporary);
    void closeWritten();

    std::wstring target_;
    std::wstring temporary_;
    void* written_ = nullptr; // the temporary file, still open from write()
    bool committed_ = false;
};

} // namespace glintmark::windows
