// A disk that fills up, for tests that may not mount one: preloaded into a
// program (LD_PRELOAD), it makes writes to files under
// GLINTMARK_FULL_DISK_DIR fail with ENOSPC once GLINTMARK_FULL_DISK_BYTES
// bytes have gone there, and the file system there report no room left.
// Linux only; never shipped.

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char* fullFolder()
{
    static const char* folder = std::getenv("GLINTMARK_FULL_DISK_DIR");
    return folder && *folder ? folder : nullptr;
}

long long room()
{
    static const long long bytes = [] {
        const char* text = std::getenv("GLINTMARK_FULL_DISK_BYTES");
        return text ? std::atoll(text) : 0LL;
    }();
    return bytes;
}

std::atomic<long long> used{0};

bool under(const char* path)
{
    const char* folder = fullFolder();
    return folder && path && std::strncmp(path, folder, std::strlen(folder)) == 0;
}

bool onFullDisk(int fd)
{
    if (!fullFolder() || fd <= 2)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    return under(path);
}

template <typename Function> Function real(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Whether `n` more bytes still fit.
bool fits(size_t n)
{
    return used.fetch_add(static_cast<long long>(n)) + static_cast<long long>(n) <= room();
}

// Whether the full folder lies on the file system `path` names (asked of
// its mount point, as QStorageInfo asks).
bool holdsFullFolder(const char* path)
{
    const char* folder = fullFolder();
    return folder && path && std::strncmp(folder, path, std::strlen(path)) == 0;
}

// What the file system holding the full folder says once it is full: no room.
template <typename Info> int told(const char* path, Info* info, int result)
{
    if (result == 0 && holdsFullFolder(path) && used.load() > room()) {
        info->f_bavail = 0;
        info->f_bfree = 0;
    }
    return result;
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* bytes, size_t n)
{
    static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (onFullDisk(fd) && !fits(n)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, bytes, n);
}

int statvfs(const char* path, struct statvfs* info)
{
    static const auto next = real<int (*)(const char*, struct statvfs*)>("statvfs");
    return told(path, info, next(path, info));
}

int statvfs64(const char* path, struct statvfs64* info)
{
    static const auto next = real<int (*)(const char*, struct statvfs64*)>("statvfs64");
    return told(path, info, next(path, info));
}

} // extern "C"
