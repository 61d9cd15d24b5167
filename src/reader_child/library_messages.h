#pragma once
// What libraries (libpng, libjpeg, libtiff) write on the standard error
// stream of a reader child goes to a file of the child's own instead of the
// terminal; when a picture fails, their words become part of its reason.

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <sys/types.h>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace glintmark::reader {

// Whether AddressSanitizer is built in (GCC says so one way, clang another).
#if defined(__SANITIZE_ADDRESS__)
#define GLINTMARK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLINTMARK_UNDER_ASAN 1
#endif
#endif
#ifndef GLINTMARK_UNDER_ASAN
#define GLINTMARK_UNDER_ASAN 0
#endif
#if GLINTMARK_UNDER_ASAN
#include <cstdint>
#include <sanitizer/common_interface_defs.h>
#endif

// What libraries (libpng, libjpeg, libtiff) write on the standard error
// stream goes to a file of the child's own instead of the terminal; when a
// picture fails, their words become part of its reason.
class LibraryMessages {
public:
    void capture()
    {
#ifndef Q_OS_WIN
        std::FILE* file = std::tmpfile();
        if (!file)
            return;
        std::fflush(stderr);
        const int original = ::dup(STDERR_FILENO);
        if (original < 0 || ::dup2(::fileno(file), STDERR_FILENO) < 0) {
            if (original >= 0)
                ::close(original);
            std::fclose(file);
            return;
        }
        original_ = original;
        file_ = file;
#if GLINTMARK_UNDER_ASAN
        // The sanitizers' own reports must still reach the terminal.
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(original_)));
#endif
#endif
    }
    // Qt's own notes on a picture being decoded ("Corrupt JPEG data: …"),
    // which reach the child's message handler rather than the stream.
    void addNote(const QString& note)
    {
        if (notes_.size() < maxKept)
            notes_ += (notes_.isEmpty() ? QString() : QStringLiteral(" ")) + note.simplified();
    }

    // What was written since the last time (its last lines), on one line.
    QString take()
    {
        QString said = takeStream();
        if (!notes_.isEmpty()) {
            said += (said.isEmpty() ? QString() : QStringLiteral(" ")) + notes_;
            notes_.clear();
        }
        return said;
    }

private:
    QString takeStream()
    {
#ifndef Q_OS_WIN
        if (!file_)
            return {};
        std::fflush(stderr);
        const off_t end = ::lseek(::fileno(file_), 0, SEEK_END);
        const off_t from = std::max<off_t>(read_, end - maxKept);
        read_ = std::max<off_t>(read_, end);
        if (end <= from)
            return {};
        QByteArray text(qsizetype(end - from), '\0');
        const ssize_t got = ::pread(::fileno(file_), text.data(), size_t(text.size()), from);
        if (got <= 0)
            return {};
        text.truncate(qsizetype(got));
        return QString::fromLocal8Bit(text).simplified();
#else
        return {};
#endif
    }

public:
    // Where a message that must be seen (the child's own fatal error) goes.
    int originalStream() const
    {
        return original_ >= 0 ? original_ : STDERR_FILENO;
    }

private:
    static constexpr off_t maxKept = 400;
    std::FILE* file_ = nullptr;
    int original_ = -1;
    off_t read_ = 0;
    QString notes_;
};

// The child's one capture.
inline LibraryMessages& libraryMessages()
{
    static LibraryMessages messages;
    return messages;
}

} // namespace glintmark::reader
