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
// With GLINTMARK_FAULT_READER_LOG set, each reader adds a line to that file
// for each document it opens: its process id and the document's name.
#include "reader_child/reader_child.h"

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
#endif

namespace {

long long memoryLimitBytes = 2048LL << 20;
int documentsOpened = 0;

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
    if (const QString log = qEnvironmentVariable("GLINTMARK_FAULT_READER_LOG"); !log.isEmpty()) {
        QFile file(log);
        if (file.open(QIODevice::Append)) {
            file.write(QByteArray::number(QCoreApplication::applicationPid()) + ' ' + name.toUtf8() + '\n');
#ifndef Q_OS_WIN
            if (name.startsWith(QLatin1String("descriptors-")))
                for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files))
                    file.write("fd " + fd.toUtf8() + ' '
                               + QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd).toUtf8() + '\n');
#endif
        }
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
    glintmark::reader::setBeforeOpen(misbehave);
    return glintmark::reader::runReaderChild(argc, argv);
}
