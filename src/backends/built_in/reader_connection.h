#pragma once
// How the program talks to one reader child: bytes both ways, waiting for
// the child's answer, and why it ended. A child is either a process of its
// own started for the document, or a copy forked by the reader server,
// which has loaded and initialised everything once (no process start for
// each document). Either way one document is read in a process of its own,
// with its limits, and a crash or hang ends only that process.

#include "format/picture_limits.h"

#include <QByteArray>
#include <QString>

class QProcess;
#include <functional>
#include <memory>

namespace glintmark::reader {

class ReaderConnection {
public:
    virtual ~ReaderConnection() = default;
    virtual bool write(const QByteArray& bytes) = 0;
    // What has arrived, without waiting.
    virtual QByteArray readAll() = 0;
    // At most `most` bytes straight into `into`, without waiting; -1 when the child is gone.
    virtual qint64 read(char* into, qint64 most) = 0;
    // Waits until something arrives or the child ends, at most `milliseconds`.
    virtual void waitForReadyRead(int milliseconds) = 0;
    // False once the child has ended and everything it sent has been read.
    virtual bool running() = 0;
    // Why an ended child ended: the signal that ended it, or its exit code.
    struct Ending {
        bool crashed = false;
        int code = 0; // the signal when crashed, else the exit code
    };
    virtual Ending ending() = 0;
    // Asks the child to end, and ends it when it does not.
    virtual void finish() = 0;
    // The next memory file the child sent beside its answers (pixels in
    // shared memory), in the order sent; -1 when none has come. The caller owns it.
    virtual int takeDescriptor() { return -1; }
    // The child answered its last request: it ends on its own, and the
    // program need not wait for it (nor learn how it ended).
    virtual void release() { finish(); }
};

// Starts children for documents: through the reader server where it can
// (Linux), otherwise as processes of their own.
class ReaderStarter {
public:
    // whileWaiting is called every few milliseconds while the reader server
    // starts (loading everything takes some 50 ms): a window keeps turning.
    ReaderStarter(QString program, ReaderLimits limits, std::function<void()> whileWaiting = {});
    ~ReaderStarter();
    ReaderStarter(const ReaderStarter&) = delete;
    ReaderStarter& operator=(const ReaderStarter&) = delete;

    // A new child, or an error text.
    std::unique_ptr<ReaderConnection> start(QString& error);
    // Whether, without a reader server, the next document's process is
    // started as soon as one is handed out (the default). A program that
    // opens documents ahead in readers of their own has its pool already.
    void keepOneReady(bool keep);

    struct Server; // the reader server's side in this program

private:
    QStringList arguments() const;
    std::unique_ptr<ReaderConnection> startThroughServer();
    // A reader process, started (not yet waited for).
    std::unique_ptr<QProcess> launch() const;
    void endReady();

    QString program_;
    ReaderLimits limits_;
    std::shared_ptr<Server> server_; // shared with its children's connections
    bool serverFailed_ = false;
    std::function<void()> whileWaiting_;
    std::unique_ptr<QProcess> ready_; // without a server: the next document's reader, already starting
    bool keepOneReady_ = true;
};

} // namespace glintmark::reader
