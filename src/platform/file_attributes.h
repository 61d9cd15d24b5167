#pragma once
// File attributes as Windows numbers them, read the same way on every platform.

#include "run_error.h"

#include <QString>

namespace glintmark {

namespace attributes {
constexpr quint32 readOnly = 1;
constexpr quint32 hidden = 2;
constexpr quint32 system = 4;
constexpr quint32 directory = 16;
constexpr quint32 archive = 32;
constexpr quint32 reparsePoint = 1024;
} // namespace attributes

class FileAttributes {
public:
    virtual ~FileAttributes() = default;
    // Error 53 for a missing path, 70 when it cannot be examined.
    virtual Result<quint32> of(const QString& path) = 0;
};

// On Linux: read-only when the owner may not write, hidden for dot names,
// directory, archive for regular files, reparse point for symbolic links.
class NativeFileAttributes final : public FileAttributes {
public:
    Result<quint32> of(const QString& path) override;
};

} // namespace glintmark
