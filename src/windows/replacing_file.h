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
    Done write(const void* bytes, std::size_t size); // the whole content, in one go
    Done commit();                                   // to disk, then over the target

private:
    ReplacingFile(std::wstring target, std::wstring temporary);
    std::wstring target_;
    std::wstring temporary_;
    bool committed_ = false;
};

} // namespace glintmark::windows
