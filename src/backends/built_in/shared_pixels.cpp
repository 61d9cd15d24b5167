#include "shared_pixels.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace glintmark::built_in {

#ifdef Q_OS_LINUX
std::optional<QImage> mapSharedPixels(int fd, int width, int height, bool transparent)
{
    const qint64 bytes = qint64(width) * height * 4;
    struct stat status { };
    const int seals = ::fcntl(fd, F_GET_SEALS);
    const bool sealed = seals >= 0 && (seals & F_SEAL_SHRINK) && (seals & F_SEAL_WRITE);
    if (!sealed || ::fstat(fd, &status) != 0 || status.st_size < bytes) {
        ::close(fd);
        return std::nullopt;
    }
    void* place = ::mmap(nullptr, size_t(bytes), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (place == MAP_FAILED)
        return std::nullopt;
    struct Mapping {
        void* place;
        size_t size;
    };
    auto unmap = [](void* info) {
        auto* mapping = static_cast<Mapping*>(info);
        ::munmap(mapping->place, mapping->size);
        delete mapping;
    };
    auto* mapping = new Mapping{place, size_t(bytes)};
    QImage image(static_cast<const uchar*>(place), width, height, qsizetype(width) * 4,
                 transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32, unmap, mapping);
    if (image.isNull()) {
        unmap(mapping);
        return std::nullopt;
    }
    return image;
}
#else
std::optional<QImage> mapSharedPixels(int, int, int, bool) // no reader sends them here
{
    return std::nullopt;
}
#endif

} // namespace glintmark::built_in
