#include "reader_connection.h"

#include <QFile>
#include <QProcess>
#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <optional>
#include <vector>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace glintmark::reader {

namespace {

// A child that is a process of its own.
class ProcessConnection final : public ReaderConnection {
public:
    explicit ProcessConnection(std::unique_ptr<QProcess> process) : process_(std::move(process)) { }
    bool write(const QByteArray& bytes) override { return process_->write(bytes) == bytes.size(); }
    QByteArray readAll() override { return process_->readAll(); }
    qint64 read(char* into, qint64 most) override { return process_->read(into, most); }
    void waitForReadyRead(int milliseconds) override
    {
        if (process_->bytesAvailable() == 0)
            process_->waitForReadyRead(milliseconds);
    }
    bool running() override { return process_->state() != QProcess::NotRunning || process_->bytesAvailable() > 0; }
    Ending ending() override { return {process_->exitStatus() == QProcess::CrashExit, process_->exitCode()}; }
    void finish() override
    {
        if (process_->state() == QProcess::NotRunning)
            return;
        process_->closeWriteChannel();
        if (!process_->waitForFinished(200)) {
            process_->kill();
            process_->waitForFinished(2000);
        }
    }

private:
    std::unique_ptr<QProcess> process_;
};

} // namespace

#ifdef Q_OS_LINUX

// The reader server: a glintmark-reader started once, which forks a fresh
// copy of itself for each document. It is asked over a local socket: "F"
// with a socket for the new child to talk on (it answers the child's
// process id), "S" with a process id (it answers how that child ended).
namespace {
// How long a starting reader server may take to load everything.
constexpr int serverStartMilliseconds = 3000;
constexpr int readyPollMilliseconds = 10;
} // namespace

struct ReaderStarter::Server {
    pid_t pid = -1;
    int control = -1;

    ~Server()
    {
        if (control >= 0)
            ::close(control); // the server ends when its control socket closes
        if (pid > 0) {
            int status = 0;
            for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
                ::usleep(2000);
            if (::waitpid(pid, &status, WNOHANG) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
        }
    }

    bool receiveExactly(char* into, size_t n, int milliseconds)
    {
        while (n > 0) {
            pollfd p{control, POLLIN, 0};
            if (::poll(&p, 1, milliseconds) <= 0)
                return false;
            const ssize_t got = ::recv(control, into, n, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            into += got;
            n -= size_t(got);
        }
        return true;
    }

    // A new child talking on `socket`; its process id, or -1.
    pid_t fork(int socket)
    {
        char op = 'F';
        iovec part{&op, 1};
        alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = space;
        message.msg_controllen = sizeof(space);
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &socket, sizeof(int));
        if (::sendmsg(control, &message, MSG_NOSIGNAL) != 1)
            return -1;
        qint32 child = -1;
        if (!receiveExactly(reinterpret_cast<char*>(&child), sizeof(child), 10000))
            return -1;
        return pid_t(child);
    }

    // The child has said its last: the server reaps it without telling.
    void forget(pid_t child)
    {
        char request[5] = {'X'};
        const qint32 id = child;
        std::memcpy(request + 1, &id, 4);
        (void)::send(control, request, sizeof(request), MSG_NOSIGNAL);
    }

    // How an ended child ended (a wait status); nothing when the server cannot say.
    std::optional<int> status(pid_t child)
    {
        char request[5] = {'S'};
        const qint32 id = child;
        std::memcpy(request + 1, &id, 4);
        if (::send(control, request, sizeof(request), MSG_NOSIGNAL) != sizeof(request))
            return std::nullopt;
        qint32 status = 0;
        if (!receiveExactly(reinterpret_cast<char*>(&status), sizeof(status), 10000))
            return std::nullopt;
        return int(status);
    }
};

namespace {

// A child forked by the reader server, talking on a local socket.
class ForkedConnection final : public ReaderConnection {
public:
    ForkedConnection(int socket, pid_t pid, std::shared_ptr<ReaderStarter::Server> server)
        : socket_(socket), pid_(pid), server_(std::move(server))
    {
        ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
    }
    ~ForkedConnection() override
    {
        finish();
        if (socket_ >= 0)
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
        if (ended_)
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
                ended_ = true; // the child closed its end: it has ended
            return got > 0 ? got : 0;
        }
    }
    void waitForReadyRead(int milliseconds) override
    {
        if (ended_)
            return;
        pollfd r{socket_, POLLIN, 0};
        ::poll(&r, 1, milliseconds);
    }
    bool running() override { return !ended_; }
    Ending ending() override
    {
        const auto status = server_->status(pid_);
        reaped_ = status.has_value();
        if (!status)
            return {false, -1};
        if (WIFSIGNALED(*status))
            return {true, WTERMSIG(*status)};
        return {false, WEXITSTATUS(*status)};
    }
    void finish() override
    {
        if (finished_)
            return;
        finished_ = true;
        ::shutdown(socket_, SHUT_WR); // the child reads the end of its requests and quits
        QElapsedTimerLite wait;
        while (!ended_ && wait.milliseconds() < 200) {
            waitForReadyRead(20);
            readAll();
        }
        if (!ended_)
            ::kill(pid_, SIGKILL);
        if (!reaped_)
            server_->status(pid_); // reaped by the server, not left behind
    }

    void release() override
    {
        if (finished_)
            return;
        finished_ = true;
        ::shutdown(socket_, SHUT_WR); // the child reads the end of its requests and ends
        server_->forget(pid_);
    }

private:
    // A monotonic stopwatch without QtCore's event machinery.
    struct QElapsedTimerLite {
        timespec start{};
        QElapsedTimerLite() { ::clock_gettime(CLOCK_MONOTONIC, &start); }
        qint64 milliseconds() const
        {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            return qint64(now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
        }
    };

    int socket_ = -1;
    pid_t pid_ = -1;
    std::deque<int> descriptors_; // memory files received, not yet taken
    std::shared_ptr<ReaderStarter::Server> server_;
    bool ended_ = false;
    bool finished_ = false;
    bool reaped_ = false;
};

} // namespace

std::unique_ptr<ReaderConnection> ReaderStarter::startThroughServer()
{
    if (serverFailed_)
        return nullptr;
    if (!server_) {
        int control[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0) {
            serverFailed_ = true;
            return nullptr;
        }
        // The server's end becomes its descriptor 3; everything else it gets closed.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, control[1], 3);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        QList<QByteArray> words{QFile::encodeName(program_)};
        for (const QString& a : arguments())
            words.append(a.toLocal8Bit());
        words << "--fork-server"
              << "3";
        std::vector<char*> argv;
        for (QByteArray& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        // Every child would otherwise look up the libraries' functions again
        // on first use; the server looks them all up once, before forking.
        // Large pictures get their memory in huge pages: a 40-megapixel
        // photo otherwise takes 80,000 page faults to decode and hand over.
        QByteArray tunables = qgetenv("GLIBC_TUNABLES"); // the user's own are kept
        tunables = "GLIBC_TUNABLES=" + tunables + (tunables.isEmpty() ? "" : ":") + "glibc.malloc.hugetlb=1";
        std::vector<char*> environment;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "LD_BIND_NOW=", 12) != 0 && std::strncmp(*e, "GLIBC_TUNABLES=", 15) != 0)
                environment.push_back(*e);
        static char bindNow[] = "LD_BIND_NOW=1";
        environment.push_back(bindNow);
        environment.push_back(tunables.data());
        environment.push_back(nullptr);
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(control[1]);
        if (spawned != 0) {
            ::close(control[0]);
            serverFailed_ = true;
            return nullptr;
        }
        server_ = std::make_shared<Server>();
        server_->pid = pid;
        server_->control = control[0];
        // A server says it is ready once it has loaded everything; a program
        // that does not (not a reader, or one that hangs) is not used as one.
        char ready = 0;
        bool answered = false;
        for (int waited = 0; waited < serverStartMilliseconds && !answered; waited += readyPollMilliseconds) {
            pollfd p{server_->control, POLLIN, 0};
            answered = ::poll(&p, 1, readyPollMilliseconds) > 0;
            if (!answered && whileWaiting_)
                whileWaiting_();
        }
        if (!answered || !server_->receiveExactly(&ready, 1, serverStartMilliseconds) || ready != 'R') {
            server_.reset();
            serverFailed_ = true;
            return nullptr;
        }
    }
    int session[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, session) != 0)
        return nullptr;
    const pid_t child = server_->fork(session[1]);
    ::close(session[1]);
    if (child <= 0) {
        ::close(session[0]);
        server_.reset(); // a server that does not answer is not asked again
        serverFailed_ = true;
        return nullptr;
    }
    return std::make_unique<ForkedConnection>(session[0], child, server_);
}

#else

struct ReaderStarter::Server { };

std::unique_ptr<ReaderConnection> ReaderStarter::startThroughServer()
{
    return nullptr;
}

#endif

ReaderStarter::ReaderStarter(QString program, ReaderLimits limits, std::function<void()> whileWaiting)
    : program_(std::move(program)), limits_(limits), whileWaiting_(std::move(whileWaiting))
{
    // GLINTMARK_NO_READER_SERVER: every child a process started for its
    // document (to compare, or where forking is not wanted).
    serverFailed_ = qEnvironmentVariableIsSet("GLINTMARK_NO_READER_SERVER");
}

QStringList ReaderStarter::arguments() const
{
    return {QStringLiteral("--memory-mb"),       QString::number(limits_.memoryBytes >> 20),
            QStringLiteral("--max-side"),        QString::number(limits_.maxSide),
            QStringLiteral("--max-pixels"),      QString::number(limits_.maxPixels),
            QStringLiteral("--max-vector-side"), QString::number(limits_.maxVectorSide)};
}

std::unique_ptr<QProcess> ReaderStarter::launch() const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_WIN
    // A reader started from the window must not open a console window of its own.
    process->setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= CREATE_NO_WINDOW; });
#endif
    process->start(program_, arguments());
    return process;
}

std::unique_ptr<ReaderConnection> ReaderStarter::start(QString& error)
{
    if (auto forked = startThroughServer())
        return forked;
    // Without a reader server (Windows has no fork) every document has a
    // process of its own: the next one is started as soon as one is handed
    // out, so that its start (loading its libraries: some 200 ms under Wine)
    // overlaps the document before it. One that ended meanwhile is not used.
    std::unique_ptr<QProcess> process = std::move(ready_);
    if (!process || process->state() == QProcess::NotRunning)
        process = launch();
    if (!process->waitForStarted(10000)) {
        error = process->errorString();
        return nullptr;
    }
    if (keepOneReady_)
        ready_ = launch();
    return std::make_unique<ProcessConnection>(std::move(process));
}

void ReaderStarter::keepOneReady(bool keep)
{
    keepOneReady_ = keep;
    if (!keep)
        endReady();
}

void ReaderStarter::endReady()
{
    // A reader started for a document that did not come reads the end of
    // its input and stops.
    if (ready_ && ready_->state() != QProcess::NotRunning) {
        ready_->closeWriteChannel();
        if (!ready_->waitForFinished(2000)) {
            ready_->kill();
            ready_->waitForFinished(2000);
        }
    }
    ready_.reset();
}

ReaderStarter::~ReaderStarter()
{
    endReady();
}

} // namespace glintmark::reader
