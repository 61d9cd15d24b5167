// The reader process: documents' requests on standard input and their
// answers on standard output, one document after another, under the reader's
// limits. It ends when the program closes its input.
#include "reader_process.h"
#include "image_formats.h"
#include "library_messages.h"
#include "memory_file_pixels.h"
#include "reader_child.h"
#include "reader_seal.h"

#include "platform/picture_memory.h"
#include "protocol/reader_protocol.h"

#include <QImage>
#include <QtEndian>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace glintmark::reader {

using namespace glintmark::format;

using namespace glintmark::protocol;

namespace {

bool readExactly(int fd, char* out, size_t n)
{
    while (n > 0) {
        const ssize_t got = ::read(fd, out, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        n -= size_t(got);
    }
    return true;
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    size_t n = size_t(data.size());
    while (n > 0) {
        const ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= size_t(put);
    }
    return true;
}

qint64 argumentValue(int argc, char** argv, const char* name, qint64 fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return QByteArray(argv[i + 1]).toLongLong();
    return fallback;
}

void limitMemory(qint64 bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    Q_UNUSED(bytes); // the sanitizer's shadow memory does not fit an address-space limit
#elif defined(Q_OS_WIN)
    // A job of the child's own, whose memory it cannot pass; the job ends
    // with the process.
    if (bytes <= 0)
        return;
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
    limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    limit.ProcessMemoryLimit = SIZE_T(bytes);
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof limit)
        || !AssignProcessToJobObject(job, GetCurrentProcess())) {
        CloseHandle(job);
        return;
    }
    // And no process but itself: a reader a document took over starts no
    // program. Asked apart, so that a system that refuses it keeps the
    // memory limit.
    limit.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
    limit.BasicLimitInformation.ActiveProcessLimit = 1;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof limit);
#else
    if (bytes <= 0)
        return;
    rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    setrlimit(RLIMIT_AS, &limit);
#endif
}

// Whether the program's next request has begun to arrive.
bool requestWaiting()
{
#ifdef Q_OS_WIN
    DWORD available = 0;
    auto* input = reinterpret_cast<HANDLE>(_get_osfhandle(STDIN_FILENO));
    return !PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) || available > 0;
#else
    pollfd waiting{STDIN_FILENO, POLLIN, 0};
    return ::poll(&waiting, 1, 0) != 0;
#endif
}

} // namespace

namespace {

#ifdef Q_OS_LINUX
// Sends a picture's header with its pixels in a sealed memory file: the one
// they were drawn into, or else a copy. Whether it was sent, or nothing when
// no memory file could be made (nothing is sent then, and the picture goes
// as usual).
std::optional<bool> sendPixelsShared(int socket, const ChildReply& reply)
{
    int memory = sealedMemoryFileOf(reply.pixels);
    const bool copied = memory < 0;
    if (copied)
        memory = copyIntoSealedMemoryFile(reply.pixels);
    if (memory < 0)
        return std::nullopt;
    const QByteArray header = withPixelsShared(reply.bytes);
    iovec part{const_cast<char*>(header.constData()), 1};
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = space;
    message.msg_controllen = sizeof(space);
    cmsghdr* control = CMSG_FIRSTHDR(&message);
    control->cmsg_level = SOL_SOCKET;
    control->cmsg_type = SCM_RIGHTS;
    control->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(control), &memory, sizeof(int));
    ssize_t put = -1;
    do
        put = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    while (put < 0 && errno == EINTR);
    const bool sent = put == 1 && writeAll(socket, header.mid(1));
    if (copied)
        ::close(memory);
    return sent;
}

#endif

// Whether the answers go out on a socket, which can carry memory files.
bool answersOnSocket()
{
#ifdef Q_OS_LINUX
    static const bool onSocket = [] {
        struct stat status { };
        return ::fstat(STDOUT_FILENO, &status) == 0 && S_ISSOCK(status.st_mode);
    }();
    return onSocket;
#else
    return false;
#endif
}

// Sends one reply: its frame, then any pixels.
bool sendReply(const ChildReply& reply)
{
#ifdef Q_OS_LINUX
    if (answersOnSocket() && reply.pixels.sizeInBytes() >= memoryFilePixelsFrom)
        if (const auto sent = sendPixelsShared(STDOUT_FILENO, reply))
            return *sent;
#endif
    const QByteArray pixels = reply.pixels.isNull()
        ? QByteArray()
        : QByteArray::fromRawData(reinterpret_cast<const char*>(reply.pixels.constBits()),
                                  qsizetype(reply.pixels.sizeInBytes()));
    // A small picture goes with its frame in one write: on Windows each
    // write to a pipe costs more than copying the pixels once.
    if (!pixels.isEmpty() && pixels.size() < memoryFilePixelsFrom)
        return writeAll(STDOUT_FILENO, reply.bytes + pixels);
    return writeAll(STDOUT_FILENO, reply.bytes) && (pixels.isEmpty() || writeAll(STDOUT_FILENO, pixels));
}

// What a reader sets up for itself before it reads its first document.
void prepareChild(const ReaderLimits& limits)
{
    limitMemory(limits.memoryBytes);
    libraryMessages().capture();
#ifdef F_SETPIPE_SZ
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20); // large pictures cross in fewer pieces
#endif
    // Last: from here on it reads and draws, and can do nothing else.
    sealReader();
}

// Documents' requests on standard input, the answers on standard output:
// each document from its Open to its Quit in a session of its own, so that
// nothing of one document is left for the next.
int serveDocuments(const ReaderLimits& limits, const QStringList& missingFormats)
{
    for (;;) {
        ReaderSession session(limits, missingFormats, answersOnSocket());
        for (bool quit = false; !quit;) {
            char lengthBytes[4];
            if (!readExactly(STDIN_FILENO, lengthBytes, 4))
                return 0; // the program has no more documents, or went away
            const quint32 length = qFromLittleEndian<quint32>(lengthBytes);
            if (length == 0 || length > maxRequestBytes)
                return 3;
            QByteArray request(qsizetype(length), Qt::Uninitialized);
            if (!readExactly(STDIN_FILENO, request.data(), length))
                return 0;
            ChildReply reply;
            try {
                reply = session.answer(request, quit);
            } catch (const std::bad_alloc&) {
                writeAll(
                    STDOUT_FILENO,
                    lastErrorReply({error_number::outOfMemory,
                                    QStringLiteral("Out of memory: the document needs more than the %1 MB memory limit")
                                        .arg(limits.memoryBytes >> 20)}));
                return 4;
            }
            if (!sendReply(reply))
                return 0;
            // While the program writes that picture, the next one is drawn.
            while (!quit && !requestWaiting())
                if (!session.prepareNext())
                    break;
        }
        // What the document's pictures took goes back to the system before
        // the reader waits for the next document.
        returnFreedMemory();
    }
}

} // namespace

int runReaderChild(int argc, char** argv)
{
    keepFreedMemoryForPictures();
    ReaderLimits limits;
    limits.memoryBytes = argumentValue(argc, argv, "--memory-mb", limits.memoryBytes >> 20) << 20;
    limits.maxSide = int(argumentValue(argc, argv, "--max-side", limits.maxSide));
    limits.maxPixels = argumentValue(argc, argv, "--max-pixels", limits.maxPixels);
    limits.maxVectorSide = int(argumentValue(argc, argv, "--max-vector-side", limits.maxVectorSide));
    // Before anything is decoded: which picture is drawn first must not
    // decide whether the image plugins are found.
    findImagePluginsBesideProgram();
    const QStringList missingFormats = missingImageFormats();
    keepQtNotesForPictures("glintmark-reader");
#ifdef Q_OS_LINUX
    // The reader ends with the program, however the program ends; Ctrl+C and
    // a closed terminal, which reach the whole process group, are the
    // program's to act on (it finishes the document the reader is reading).
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 0;
#endif
#ifdef Q_OS_WIN
    // Requests and answers are bytes: no line-ending translation.
    _setmode(STDIN_FILENO, _O_BINARY);
    _setmode(STDOUT_FILENO, _O_BINARY);
#endif
    prepareChild(limits);
    const int code = serveDocuments(limits, missingFormats);
    endGuiApplication();
    return code;
}

} // namespace glintmark::reader
