#pragma once
// How the program talks to its reader processes: bytes both ways, waiting
// for an answer, why a reader ended; and the pool that keeps readers between
// documents. A reader reads one document after another, each under the
// document's limits; one that read a document whole waits in the pool for
// the next, one that did not (damaged, refused, crashed, hung, out of
// memory) is ended and another started in its place. Starting a reader costs
// far more than reading most documents; this way a batch pays it once per
// reader, not once per document, and a crash still ends only that reader.

#include "format/picture_limits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

namespace glintmark::built_in {

using namespace glintmark::format;

class ReaderConnection {
public:
    virtual ~ReaderConnection() = default;
    virtual bool write(const QByteArray& bytes) = 0;
    // What has arrived, without waiting.
    virtual QByteArray readAll() = 0;
    // At most `most` bytes straight into `into`, without waiting; -1 when the reader is gone.
    virtual qint64 read(char* into, qint64 most) = 0;
    // Waits until something arrives or the reader ends, at most `milliseconds`.
    virtual void waitForReadyRead(int milliseconds) = 0;
    // False once the reader has ended and everything it sent has been read.
    virtual bool running() = 0;
    // Why an ended reader ended: the signal that ended it, or its exit code.
    struct Ending {
        bool crashed = false;
        int code = 0; // the signal when crashed, else the exit code
    };
    virtual Ending ending() = 0;
    // Closes the reader's input: it ends once it has read what was sent.
    virtual void close() = 0;
    // Whether the reader has ended (and nothing of it is left), without waiting.
    virtual bool ended() = 0;
    // Ends the reader at once.
    virtual void kill() = 0;
    // The next memory file the reader sent beside its answers (pixels in
    // shared memory), in the order sent; -1 when none has come. The caller owns it.
    virtual int takeDescriptor() { return -1; }

    // How many documents this reader has read whole before the one it reads now.
    int documentsRead() const { return documentsRead_; }
    void countDocumentRead() { ++documentsRead_; }

private:
    int documentsRead_ = 0;
};

// Starts reader processes and keeps those whose documents were read whole.
class ReaderPool {
public:
    ReaderPool(QString program, ReaderLimits limits);
    ~ReaderPool();
    ReaderPool(const ReaderPool&) = delete;
    ReaderPool& operator=(const ReaderPool&) = delete;

    // A reader for the next document: one waiting in the pool, else one
    // started beforehand, else a new one; nothing (and why) when none starts.
    std::unique_ptr<ReaderConnection> take(QString& error);
    // A reader that has read nothing yet: a document that broke a limit in
    // a reader that had read others is read once more in one of these.
    std::unique_ptr<ReaderConnection> fresh(QString& error);
    // A reader whose document was read whole waits for the next document
    // (as many as may wait; any more are ended).
    void giveBack(std::unique_ptr<ReaderConnection> reader);
    // A reader whose document was not read whole is ended (without waiting
    // for it), and another is started in its place for the next document.
    void discard(std::unique_ptr<ReaderConnection> reader);
    // A reader let go with its document (one opened ahead that did not
    // come, or at the end of a run) is asked to end, without waiting and
    // without another in its place.
    void retire(std::unique_ptr<ReaderConnection> reader);
    // How many readers may wait for documents: as many as are read at once.
    void keepWaiting(int readers);
    // Asked while a reader is waited for: true ends the wait at once (the
    // run was interrupted), and no document is read again.
    void stopWhen(std::function<bool()> asked) { stopAsked_ = std::move(asked); }
    bool stopAsked() const { return stopAsked_ && stopAsked_(); }

private:
    std::function<bool()> stopAsked_;
    // A reader process, started; nothing when it cannot be.
    std::unique_ptr<ReaderConnection> launch(QString& error) const;
    QStringList arguments() const;
    // Readers that were asked to end and have not yet: those that ended are
    // let go, those past their time ended.
    void sweepEnding(bool waitForAll);

    QString program_;
    ReaderLimits limits_;
    int waitingAtMost_ = 1;
    std::deque<std::unique_ptr<ReaderConnection>> waiting_; // read a document whole, idle
    std::unique_ptr<ReaderConnection> spare_;               // started in place of one ended, unused
    struct Ending;
    std::deque<Ending> ending_;
};

} // namespace glintmark::built_in
