#include "reader_connection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#if QT_CONFIG(process)
#include <QProcess>
#endif
#ifdef Q_OS_WIN
#include "pipe_connection_windows.h"
#endif
#ifdef Q_OS_WASM
#include "in_process_connection.h"
#endif
#include <vector>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace glintmark::built_in {

using namespace glintmark::format;

namespace {
// How long a reader asked to end may take before it is ended.
constexpr int endingGraceMilliseconds = 2000;
} // namespace

#ifdef Q_OS_LINUX

namespace {

// A reader process talking on a local socket (its standard input and
// output), so that large pictures can come as shared memory files.
class SocketConnection final : public ReaderConnection {
public:
    SocketConnection(int socket, pid_t pid) : socket_(socket), pid_(pid)
    {
        ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
    }
    ~SocketConnection() override
    {
        if (!reaped_) { // nothing of a reader outlives its connection
            kill();
            reap(0);
        }
        ::close(socket_);
        for (const int fd : descriptors_)
            ::close(fd);
    }
    int takeDescriptor() override
    {
        if (descriptors_.empty())
            return -1;
        const int fd = descriptors_.front();
        descriptors_.pop_front();
        return fd;
    }

    bool write(const QByteArray& bytes) override
    {
        const char* p = bytes.constData();
        size_t left = size_t(bytes.size());
        while (left > 0) {
            const ssize_t put = ::send(socket_, p, left, MSG_NOSIGNAL);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0 && errno == EAGAIN) {
                pollfd w{socket_, POLLOUT, 0};
                if (::poll(&w, 1, 1000) < 0 && errno != EINTR)
                    return false;
                continue;
            }
            if (put <= 0)
                return false;
            p += put;
            left -= size_t(put);
        }
        return true;
    }
    QByteArray readAll() override
    {
        QByteArray all;
        char buffer[1 << 16];
        for (;;) {
            const qint64 got = read(buffer, sizeof(buffer));
            if (got <= 0)
                return all;
            all.append(buffer, qsizetype(got));
        }
    }
    qint64 read(char* into, qint64 most) override
    {
        if (closedByReader_)
            return 0;
        for (;;) {
            iovec part{into, size_t(most)};
            alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int) * 4)] = {};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = space;
            message.msg_controllen = sizeof(space);
            const ssize_t got = ::recvmsg(socket_, &message, MSG_CMSG_CLOEXEC);
            if (got < 0 && errno == EINTR)
                continue;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
                    for (size_t i = 0; i < (c->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i) {
                        int fd = -1;
                        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
                        descriptors_.push_back(fd);
                    }
            if (got < 0 && errno == EAGAIN)
                return 0;
            if (got <= 0)
                closedByReader_ = true; // the reader closed its end: it has ended
            return got > 0 ? got : 0;
        }
    }
    void waitForReadyRead(int milliseconds) override
    {
        if (closedByReader_)
            return;
        pollfd r{socket_, POLLIN, 0};
        ::poll(&r, 1, milliseconds);
    }
    bool running() override { return !closedByReader_; }
    Ending ending() override
    {
        // Its socket closed: the reader has ended, or is about to.
        QElapsedTimer waited;
        waited.start();
        while (!reap(WNOHANG) && waited.elapsed() < endingGraceMilliseconds)
            QThread::msleep(1);
        if (!reaped_) {
            kill();
            reap(0);
        }
        if (WIFSIGNALED(status_))
            return {true, WTERMSIG(status_)};
        return {false, WEXITSTATUS(status_)};
    }
    void close() override { ::shutdown(socket_, SHUT_WR); }
    bool ended() override { return reap(WNOHANG); }
    void kill() override
    {
        if (!reaped_)
            ::kill(pid_, SIGKILL);
    }

private:
    // Whether the reader has ended and been reaped.
    bool reap(int options)
    {
        if (reaped_)
            return true;
        pid_t got = -1;
        do
            got = ::waitpid(pid_, &status_, options);
        while (got < 0 && errno == EINTR);
        reaped_ = got == pid_ || (got < 0 && errno == ECHILD);
        return reaped_;
    }

    int socket_ = -1;
    pid_t pid_ = -1;
    int status_ = 0;
    std::deque<int> descriptors_; // memory files received, not yet taken
    bool closedByReader_ = false;
    bool reaped_ = false;
};

} // namespace

std::unique_ptr<ReaderConnection> ReaderPool::launch(QString& error) const
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    // The reader's end is its standard input and output; its standard error is the program's.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // Nothing else of the program's reaches a reader, whatever a library
    // opened without close-on-exec: a reader a document took over can
    // touch no file of the run's (the manifest, pictures being written).
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    QList<QByteArray> words{QFile::encodeName(program_)};
    for (const QString& a : arguments())
        words.append(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // Large pictures get their memory in huge pages: a 40-megapixel photo
    // otherwise takes 80,000 page faults to decode and hand over.
    QByteArray tunables = qgetenv("GLIBC_TUNABLES"); // the user's own are kept
    tunables = "GLIBC_TUNABLES=" + tunables + (tunables.isEmpty() ? "" : ":") + "glibc.malloc.hugetlb=1";
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GLIBC_TUNABLES=", 15) != 0)
            environment.push_back(*e);
    environment.push_back(tunables.data());
    environment.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        error = QString::fromLocal8Bit(std::strerror(spawned));
        return nullptr;
    }
    return std::make_unique<SocketConnection>(ends[0], pid);
}

#elif defined(Q_OS_WIN)

std::unique_ptr<ReaderConnection> ReaderPool::launch(QString& error) const
{
    return launchOverPipes(program_, arguments(), error);
}

#elif defined(Q_OS_WASM)

std::unique_ptr<ReaderConnection> ReaderPool::launch(QString&) const
{
    return inProcessReader(limits_);
}

#else

namespace {

// A reader process talking through pipes, elsewhere.
class ProcessConnection final : public ReaderConnection {
public:
    explicit ProcessConnection(std::unique_ptr<QProcess> process) : process_(std::move(process)) { }
    ~ProcessConnection() override
    {
        if (process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(endingGraceMilliseconds);
        }
    }
    bool write(const QByteArray& bytes) override { return process_->write(bytes) == bytes.size(); }
    QByteArray readAll() override { return process_->readAll(); }
    qint64 read(char* into, qint64 most) override { return process_->read(into, most); }
    void waitForReadyRead(int milliseconds) override
    {
        if (process_->bytesAvailable() == 0)
            process_->waitForReadyRead(milliseconds);
    }
    bool running() override { return process_->state() != QProcess::NotRunning || process_->bytesAvailable() > 0; }
    Ending ending() override
    {
        if (process_->state() != QProcess::NotRunning && !process_->waitForFinished(endingGraceMilliseconds)) {
            process_->kill();
            process_->waitForFinished(endingGraceMilliseconds);
        }
        return {process_->exitStatus() == QProcess::CrashExit, process_->exitCode()};
    }
    void close() override
    {
        if (process_->state() != QProcess::NotRunning)
            process_->closeWriteChannel();
    }
    bool ended() override { return process_->state() == QProcess::NotRunning || process_->waitForFinished(0); }
    void kill() override
    {
        if (process_->state() != QProcess::NotRunning)
            process_->kill();
    }

private:
    std::unique_ptr<QProcess> process_;
};

} // namespace

std::unique_ptr<ReaderConnection> ReaderPool::launch(QString& error) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program_, arguments());
    if (!process->waitForStarted(10000)) {
        error = process->errorString();
        return nullptr;
    }
    return std::make_unique<ProcessConnection>(std::move(process));
}

#endif

struct ReaderPool::Ending {
    std::unique_ptr<ReaderConnection> reader;
    QElapsedTimer since;
};

ReaderPool::ReaderPool(QString program, ReaderLimits limits) : program_(std::move(program)), limits_(limits) { }

ReaderPool::~ReaderPool()
{
    // Every reader reads the end of its input and ends; all at once, so
    // that the program waits for them once.
    for (auto& reader : waiting_)
        retire(std::move(reader));
    waiting_.clear();
    retire(std::move(spare_));
    sweepEnding(true);
}

QStringList ReaderPool::arguments() const
{
    return {QStringLiteral("--memory-mb"),       QString::number(limits_.memoryBytes >> 20),
            QStringLiteral("--max-side"),        QString::number(limits_.maxSide),
            QStringLiteral("--max-pixels"),      QString::number(limits_.maxPixels),
            QStringLiteral("--max-vector-side"), QString::number(limits_.maxVectorSide)};
}

std::unique_ptr<ReaderConnection> ReaderPool::take(QString& error)
{
    sweepEnding(false);
    while (!waiting_.empty()) {
        std::unique_ptr<ReaderConnection> reader = std::move(waiting_.front());
        waiting_.pop_front();
        if (reader->running())
            return reader;
        retire(std::move(reader)); // ended while it waited
    }
    if (spare_ && spare_->running())
        return std::move(spare_);
    return fresh(error);
}

std::unique_ptr<ReaderConnection> ReaderPool::fresh(QString& error)
{
    return launch(error);
}

void ReaderPool::giveBack(std::unique_ptr<ReaderConnection> reader)
{
    if (!reader)
        return;
    reader->countDocumentRead();
    if (int(waiting_.size()) < waitingAtMost_ && reader->running())
        waiting_.push_back(std::move(reader));
    else
        retire(std::move(reader));
}

void ReaderPool::discard(std::unique_ptr<ReaderConnection> reader)
{
    retire(std::move(reader));
    // It is replaced at once: the next document's reader starts while the
    // program goes on with this one (unless the run was interrupted).
    if (!spare_ && !stopAsked()) {
        QString ignored; // a reader that does not start says why when it is needed
        spare_ = launch(ignored);
    }
}

void ReaderPool::retire(std::unique_ptr<ReaderConnection> reader)
{
    if (!reader)
        return;
    reader->close();
    Ending ending{std::move(reader), {}};
    ending.since.start();
    ending_.push_back(std::move(ending));
    sweepEnding(false);
}

void ReaderPool::keepWaiting(int readers)
{
    waitingAtMost_ = std::max(1, readers);
    while (int(waiting_.size()) > waitingAtMost_) {
        retire(std::move(waiting_.back()));
        waiting_.pop_back();
    }
}

void ReaderPool::sweepEnding(bool waitForAll)
{
    // An interrupted run gives no reader its time to end.
    const bool hurry = stopAsked();
    for (auto it = ending_.begin(); it != ending_.end();) {
        if (hurry && !it->reader->ended()) {
            it->reader->kill();
            it = ending_.erase(it); // reaped as it goes
            continue;
        }
        if (waitForAll)
            while (!it->reader->ended() && it->since.elapsed() < endingGraceMilliseconds)
                QThread::msleep(1);
        if (it->reader->ended()) {
            it = ending_.erase(it);
        } else if (it->since.elapsed() >= endingGraceMilliseconds) {
            it->reader->kill();
            it = ending_.erase(it); // reaped as it goes
        } else {
            ++it;
        }
    }
}

} // namespace glintmark::built_in
