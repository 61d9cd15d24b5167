#pragma once
// The Publisher object model backed by the built-in reader: every
// application is one document read by a reader process from the pool, whose
// copies hand their pictures over as values. A reader that crashes, hangs or runs
// out of memory becomes a run-time error here; it never takes the program down.

#include "extract/publisher_application.h"
#include "format/picture_limits.h"
#include "platform/event_loop.h"
#include "reader_connection.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

namespace glintmark::built_in {

using namespace glintmark::format;

// The reader's limits, with the reading time allowed per document from
// GLINTMARK_READER_SECONDS where it is set (a whole number of seconds).
ReaderLimits defaultReaderLimits();

// What each copied picture brings besides its pixels; both cost time, so
// they are asked for only when a run needs them.
struct PictureDetails {
    bool storedFile = false;   // the picture's stored file (for writing it as it is)
    bool storedDigest = false; // the SHA-256 of its stored bytes (for telling repeats apart)
    // Pixels only when the stored file will not do (writing pictures as
    // stored: a JPEG or PNG that checks out whole is not decoded at all).
    bool storedFileOnly = false;
    // The scratch area's pictures too, as one more page after the last.
    bool scratchArea = false;
};

// The pictures recovered from a document whose structure cannot be read.
class SalvagedPictures {
public:
    virtual ~SalvagedPictures() = default;
    virtual int count() const = 0;
    // One (1-based) as a copy gives it, with its stored file; an error
    // when it does not decode.
    virtual Result<std::optional<Picture>> picture(int index) = 0;
};

class BuiltInPublisher final : public PublisherConnector {
public:
    BuiltInPublisher(QString readerProgram, EventLoop& loop, ReaderLimits limits = defaultReaderLimits())
        : program_(std::move(readerProgram)), loop_(loop), limits_(limits)
    {
    }
    ~BuiltInPublisher() override;

    Result<std::unique_ptr<PublisherApplication>> create() override;
    // The built-in reader is never "running" on its own.
    Result<std::unique_ptr<PublisherApplication>> attachRunning() override;

    // Whether the reader program is there to be started.
    bool available() const;

    void askFor(PictureDetails details) { details_ = details; }
    // Asked while a reader is waited for: true (an interrupted run) ends
    // the wait at once, and no document is read again.
    void stopWhen(std::function<bool()> asked) { stopAsked_ = std::move(asked); }

    // Starts reading these documents, in this order, ahead of their turn:
    // the applications create() gives next are theirs, already opening.
    // Documents still to come keep their readers; the rest are let go. As
    // many readers are kept between documents as are read at once.
    void openAhead(const QStringList& paths);

    // Looks through the document's bytes in a reader of its own.
    Result<std::unique_ptr<SalvagedPictures>> salvage(const QString& path);

private:
    Result<std::unique_ptr<ReaderConnection>> takeReader();
    std::shared_ptr<ReaderPool> makePool() const;
    // A new application with a reader from the pool.
    Result<std::unique_ptr<PublisherApplication>> createReader();

    QString program_;
    EventLoop& loop_;
    ReaderLimits limits_;
    PictureDetails details_;
    std::function<bool()> stopAsked_;
    std::shared_ptr<ReaderPool> pool_; // made at the first document
    // Documents opened ahead, in order (destroyed before the pool).
    std::deque<std::pair<QString, std::unique_ptr<PublisherApplication>>> ahead_;
};

// glintmark-reader beside the program, unless GLINTMARK_READER names another.
QString defaultReaderProgram();

} // namespace glintmark::built_in
