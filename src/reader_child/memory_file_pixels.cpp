#include "memory_file_pixels.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace glintmark::reader {

#ifdef Q_OS_LINUX

namespace {

// Each memory file open stays so for as long as its image lives (kept for
// pictures placed again, drawn ahead, waiting to be sent): at most this many
// at once, well within the reader's limit on open files.
constexpr size_t mostMemoryFiles = 256;

constexpr unsigned allSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

// One image's memory file and its mapping.
struct MemoryFile {
    int descriptor = -1;
    void* place = nullptr;
    size_t bytes = 0;
    bool sealed = false;
};

// The memory files behind the images alive, by where their pixels lie.
struct MemoryFiles {
    std::mutex mutex;
    std::unordered_map<const uchar*, MemoryFile*> byPixels;
};

MemoryFiles& memoryFiles()
{
    static MemoryFiles files;
    return files;
}

MemoryFile* memoryFileOf(const QImage& image)
{
    MemoryFiles& files = memoryFiles();
    std::lock_guard lock(files.mutex);
    const auto found = files.byPixels.find(image.constBits());
    return found == files.byPixels.end() ? nullptr : found->second;
}

// An image's end: its mapping goes, and its file is closed.
void release(void* info)
{
    auto* file = static_cast<MemoryFile*>(info);
    {
        MemoryFiles& files = memoryFiles();
        std::lock_guard lock(files.mutex);
        files.byPixels.erase(static_cast<const uchar*>(file->place));
    }
    ::munmap(file->place, file->bytes);
    ::close(file->descriptor);
    delete file;
}

// An image over the file's mapping, which owns the file from now on; one
// mapped for reading only gives a read-only image (changing it copies it).
QImage imageOver(MemoryFile* file, bool writable, QSize size, qsizetype bytesPerLine, QImage::Format format)
{
    {
        MemoryFiles& files = memoryFiles();
        std::lock_guard lock(files.mutex);
        files.byPixels.emplace(static_cast<const uchar*>(file->place), file);
    }
    QImage image = writable
        ? QImage(static_cast<uchar*>(file->place), size.width(), size.height(), bytesPerLine, format, release, file)
        : QImage(static_cast<const uchar*>(file->place), size.width(), size.height(), bytesPerLine, format, release,
                 file);
    if (image.isNull())
        release(file);
    return image;
}

// A new memory file of `bytes`, mapped to be written, its pages made (and
// cleared) in one go rather than one fault at a time; nothing when none can be.
std::optional<MemoryFile> newMemoryFile(size_t bytes)
{
    const int descriptor = ::memfd_create("glintmark-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (descriptor < 0)
        return std::nullopt;
    void* place = ::ftruncate(descriptor, off_t(bytes)) == 0
        ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, descriptor, 0)
        : MAP_FAILED;
    if (place == MAP_FAILED) {
        ::close(descriptor);
        return std::nullopt;
    }
    return MemoryFile{descriptor, place, bytes, false};
}

bool tooManyMemoryFiles()
{
    MemoryFiles& files = memoryFiles();
    std::lock_guard lock(files.mutex);
    return files.byPixels.size() >= mostMemoryFiles;
}

} // namespace

QImage blankInMemoryFile(QSize size, QImage::Format format)
{
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const qint64 bytes = qint64(bytesPerLine) * size.height();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32)
        return {};
    if (size.isEmpty() || bytes < memoryFilePixelsFrom || tooManyMemoryFiles())
        return {};
    std::optional<MemoryFile> file = newMemoryFile(size_t(bytes));
    if (!file)
        return {};
    return imageOver(new MemoryFile(*file), true, size, bytesPerLine, format);
}

QImage sealedInMemoryFile(QImage image)
{
    MemoryFile* file = memoryFileOf(image);
    if (!file || file->sealed || !image.isDetached())
        return image;
    // A memory file takes its write seal only once no mapping of it can
    // write (one for reading only still could be made writable): the
    // drawing's mapping goes first, and the sealed file is mapped again.
    const int descriptor = ::fcntl(file->descriptor, F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0)
        return image; // it goes as a copy
    const size_t bytes = file->bytes;
    const QSize size = image.size();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const QImage::Format format = image.format();
    image = QImage(); // the writable mapping goes
    const bool sealed = ::fcntl(descriptor, F_ADD_SEALS, allSeals) == 0;
    void* place = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, descriptor, 0);
    if (place == MAP_FAILED) { // no room left to map the picture
        ::close(descriptor);
        return {};
    }
    return imageOver(new MemoryFile{descriptor, place, bytes, sealed}, false, size, bytesPerLine, format);
}

int sealedMemoryFileOf(const QImage& image)
{
    const MemoryFile* file = memoryFileOf(image);
    return file && file->sealed ? file->descriptor : -1;
}

int copyIntoSealedMemoryFile(const QImage& image)
{
    const std::optional<MemoryFile> file = newMemoryFile(size_t(image.sizeInBytes()));
    if (!file)
        return -1;
    std::memcpy(file->place, image.constBits(), file->bytes);
    ::munmap(file->place, file->bytes); // no mapping may write once it is sealed
    if (::fcntl(file->descriptor, F_ADD_SEALS, allSeals) != 0) {
        ::close(file->descriptor);
        return -1;
    }
    return file->descriptor;
}

#else

QImage blankInMemoryFile(QSize, QImage::Format) // pictures travel in the replies here
{
    return {};
}

QImage sealedInMemoryFile(QImage image)
{
    return image;
}

int sealedMemoryFileOf(const QImage&)
{
    return -1;
}

int copyIntoSealedMemoryFile(const QImage&)
{
    return -1;
}

#endif

} // namespace glintmark::reader
