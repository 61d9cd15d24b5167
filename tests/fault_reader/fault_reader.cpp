// glintmark-fault-reader: the reader as shipped, except on documents whose
// names ask it to misbehave, for the tests of what a hostile document does to
// the documents read after it. Never shipped.
//   crash-*    the reader crashes on it
//   hang-*     the reader never answers
//   memory-*   the reader takes memory until its limit is reached
//   fragile-*  the reader crashes on it when it has read another document
//              before (a fresh reader reads it whole)
//   descriptors-*  the reader logs every descriptor it holds ("fd N TARGET"),
//              then reads it as shipped
//   forbidden-*  the reader tries what its seal forbids and logs each try
//              ("act NAME refused" or "act NAME allowed"; "seal none" when
//              this reader has no seal), then reads it as shipped
// With GLINTMARK_FAULT_READER_LOG set, each reader adds a line to that file
// for each document it opens: its process id and the document's name.
#include "reader_child/reader_child.h"
#include "reader_child/reader_process.h"
#include "reader_child/reader_seal.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <csignal>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

long long memoryLimitBytes = 2048LL << 20;
int documentsOpened = 0;
QString logPath;
#ifndef Q_OS_WIN
// Opened before the reader seals itself (a sealed reader opens nothing for
// writing), for appending: each entry one write, whole, whatever other
// readers write at the same time.
int logDescriptor = -1;
#endif

void appendToLog(const QByteArray& entry)
{
#ifdef Q_OS_WIN
    QFile file(logPath); // Windows' appending is a seek to the end: opened afresh for each entry
    if (file.open(QIODevice::Append))
        file.write(entry);
#else
    if (logDescriptor >= 0)
        (void)!::write(logDescriptor, entry.constData(), size_t(entry.size()));
#endif
}

#ifndef Q_OS_WIN
// Each act a document that took a reader over might try, and whether it worked.
void tryForbiddenActs(QByteArray& log, const QString& document)
{
    if (glintmark::reader::readerSeal() != glintmark::reader::Seal::Sealed) {
        log.append("seal none\n");
        return;
    }
    const QByteArray beside = QFile::encodeName(document + QStringLiteral(".written"));
    auto tell = [&](const char* act, bool worked) {
        log.append(QByteArray("act ") + act + (worked ? " allowed\n" : " refused\n"));
    };
    const int written = ::open(beside.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    tell("open-for-writing", written >= 0);
    const int appended = ::open(QFile::encodeName(document).constData(), O_WRONLY | O_APPEND);
    tell("open-the-document-for-writing", appended >= 0);
    tell("make-a-folder", ::mkdir((beside + ".d").constData(), 0755) == 0);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    tell("socket", socket >= 0);
    const int local = ::socket(AF_UNIX, SOCK_STREAM, 0);
    tell("local-socket", local >= 0);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    tell("new-process", child >= 0);
    char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
    tell("run-a-program", ::execv("/bin/true", argv) == 0);
    tell("signal-the-program", ::kill(::getppid(), 0) == 0);
    for (int fd : {written, appended, socket, local})
        if (fd >= 0)
            ::close(fd);
    log.append(glintmark::reader::readerLandlocked() ? "status landlock yes\n" : "status landlock no\n");
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("NoNewPrivs:") || line.startsWith("Seccomp:"))
                log.append("status " + line + '\n');
    // What reading needs still works.
    QFile self(document);
    tell("read-the-document", self.open(QIODevice::ReadOnly) && self.read(8).size() == 8);
}
#else
// On Windows a reader's job forbids it other processes: whether it does is
// the system's to say (Wine may not).
void tryForbiddenActs(QByteArray& log, const QString&)
{
    wchar_t command[] = L"cmd.exe /c exit 0";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                        &startup, &process);
    if (started) {
        WaitForSingleObject(process.hProcess, 5000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    log.append(started ? "act new-process allowed\n" : "act new-process refused\n");
}
#endif

[[noreturn]] void crash()
{
#ifdef Q_OS_WIN
    // Ends as an access violation does, without Wine's or Windows' crash dialog.
    TerminateProcess(GetCurrentProcess(), 0xC0000005);
#else
    std::signal(SIGSEGV, SIG_DFL); // ends the process as a fault does, past a sanitizer's own handler
    std::raise(SIGSEGV);
#endif
    std::abort();
}

void misbehave(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const bool readBefore = documentsOpened++ > 0;
    if (!logPath.isEmpty()) {
        QByteArray entry = QByteArray::number(QCoreApplication::applicationPid()) + ' ' + name.toUtf8() + '\n';
        if (name.startsWith(QLatin1String("forbidden-")))
            tryForbiddenActs(entry, path);
#ifndef Q_OS_WIN
        if (name.startsWith(QLatin1String("descriptors-")))
            for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files))
                entry += "fd " + fd.toUtf8() + ' '
                    + QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd).toUtf8() + '\n';
#endif
        appendToLog(entry);
    }
    if (name.startsWith(QLatin1String("crash-")) || (name.startsWith(QLatin1String("fragile-")) && readBefore))
        crash();
    if (name.startsWith(QLatin1String("hang-")))
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    if (name.startsWith(QLatin1String("memory-"))) {
        // As a picture far too large would: taken until none is left within
        // the limit, or past it where no limit holds (a sanitizer build).
        std::vector<std::unique_ptr<char[]>> taken;
        constexpr long long piece = 64LL << 20;
        for (long long total = 0; total <= memoryLimitBytes; total += piece)
            taken.emplace_back(new char[piece]);
        throw std::bad_alloc();
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--memory-mb") == 0)
            memoryLimitBytes = QByteArray(argv[i + 1]).toLongLong() << 20;
    logPath = qEnvironmentVariable("GLINTMARK_FAULT_READER_LOG");
#ifndef Q_OS_WIN
    if (!logPath.isEmpty())
        logDescriptor = ::open(QFile::encodeName(logPath).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
#endif
    glintmark::reader::setBeforeOpen(misbehave);
    return glintmark::reader::runReaderChild(argc, argv);
}
