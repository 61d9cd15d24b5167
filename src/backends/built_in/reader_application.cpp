#include "reader_application.h"

#include "platform/native_path.h"
#include "reader_stop_reasons.h"
#include "shared_pixels.h"

#include <QtEndian>

#include <cstring>

namespace glintmark::built_in {

using namespace glintmark::format;
using namespace glintmark::protocol;

ReaderApplication::ReaderApplication(std::shared_ptr<ReaderPool> pool, std::unique_ptr<ReaderConnection> connection,
                                     EventLoop& loop, const ReaderLimits& limits, quint8 details)
    : pool_(std::move(pool)), connection_(std::move(connection)), loop_(loop), limits_(limits), details_(details)
{
}

Status ReaderApplication::open(const QString& path)
{
    // A document opened ahead of its turn has its answer waiting (or on
    // the way); one opened ahead for another path is let go.
    if (openSent_ && *openSent_ != path) {
        // receive() takes whatever answer comes next, so this one has to be read off before
        // another Open is sent, or it would pass for that one's answer.
        document_ = *openSent_;
        (void)receive();
        tainted_ = true; // a document opened and left is not read whole
    }
    const bool sentAhead = openSent_ && *openSent_ == path;
    openSent_.reset();
    document_ = path;
    // After a crash exitError() compares this with the file's size, so for an Open sent ahead it
    // has to be the size noted then.
    documentSize_ = sentAhead ? aheadSize_ : fileSize(path);
    auto reply = sentAhead ? receive() : callOnce(openRequest(path));
    // The repeat sends Open even when the first one went ahead of its turn, because the fresh
    // reader has been sent nothing yet.
    if (!reply && readAgainInFreshReader())
        reply = callOnce(openRequest(path));
    if (!reply)
        return reply.error();
    if (!readOutline(reply.value().body))
        return malformed("answer");
    opened_ = true;
    return {};
}

void ReaderApplication::openAhead(const QString& path)
{
    // Set before the request is built, since openRequest() sends details_; a later Open from this
    // application carries the bit too.
    details_ |= open_detail::drawAhead;
    // When the write fails openSent_ stays empty, and open() then sends the request itself.
    if (!stopped_ && !openSent_ && connection_->write(openRequest(path).framed())) {
        openSent_ = path;
        aheadSize_ = fileSize(path);
    }
}

Result<int> ReaderApplication::pageCount()
{
    // The order matters: closed() also holds when no document was opened, so asking it first would
    // turn the error into a count of 0.
    if (noDocument())
        return errors::objectNotSet();
    if (closed())
        return 0;
    return outline_.pageCount();
}

Result<int> ReaderApplication::shapeCount(int page)
{
    if (noDocument())
        return errors::objectNotSet();
    if (closed())
        return 0;
    if (const auto shapes = outline_.shapeCount(page))
        return *shapes;
    return errors::subscriptOutOfRange();
}

Result<const ShapeOutline*> ReaderApplication::askedShape(int page, int shape) const
{
    if (noDocument())
        return errors::objectNotSet();
    if (closed())
        return nullptr;
    const ShapeOutline* known = outline_.shape(page, shape);
    if (!known)
        return errors::subscriptOutOfRange();
    // Points into outline_, so it must not be kept past a request: opening the document again
    // replaces the outline.
    return known;
}

Status ReaderApplication::copyShape(int page, int shape)
{
    const auto known = askedShape(page, shape);
    if (!known)
        return known.error();
    // Nothing to copy, or a text box's text (no picture): no trip to the
    // reader, as the readers keep no text.
    if (!known.value() || !known.value()->picture) {
        copied_.reset();
        return {};
    }
    return copy(MessageWriter().u8(quint8(Op::CopyShape)).i32(page).i32(shape));
}

Result<int> ReaderApplication::hasTextFrame(int page, int shape)
{
    const auto known = askedShape(page, shape);
    if (!known)
        return known.error();
    return known.value() && known.value()->textFrame ? 1 : 0;
}

Status ReaderApplication::takeTextRange(int page, int shape)
{
    const auto known = askedShape(page, shape);
    if (!known)
        return known.error();
    // Null means the reader stopped, which passes as success; a known shape without a text frame
    // is an error.
    return !known.value() || known.value()->textFrame ? Status() : Status(errors::invalidPropertyValue());
}

Result<int> ReaderApplication::inlineShapeCount(int page, int shape)
{
    const auto known = askedShape(page, shape);
    if (!known)
        return known.error();
    return known.value() ? known.value()->inlinePictures : 0;
}

Status ReaderApplication::copyInlineShape(int page, int shape, int inlineShape)
{
    if (noDocument())
        return errors::objectNotSet();
    if (closed()) {
        copied_.reset();
        return {};
    }
    return copy(MessageWriter().u8(quint8(Op::CopyInline)).i32(page).i32(shape).i32(inlineShape));
}

// opened_ stays false after this, so a reader used for salvage is not given back to the pool for
// another document.
Result<int> ReaderApplication::salvage(const QString& path)
{
    document_ = path;
    return integer(MessageWriter().u8(quint8(Op::Salvage)).path(path).u8(details_));
}

Result<std::optional<Picture>> ReaderApplication::copySalvaged(int index)
{
    if (stopped_)
        return stopError_;
    if (const Status copied = copy(MessageWriter().u8(quint8(Op::CopySalvaged)).i32(index)); !copied)
        return copied.error();
    return std::exchange(copied_, std::nullopt);
}

Status ReaderApplication::quit()
{
    // Closing costs no trip to the reader: Quit is not answered, and a
    // damaged document said what it is missing when it opened.
    Status closed;
    if (!stopped_) {
        if (!openSent_)
            (void)connection_->write(MessageWriter().u8(quint8(Op::Quit)).framed());
        if (opened_ && !outline_.damage().isEmpty()) {
            tainted_ = true; // not read whole: its reader reads no other document
            closed = RunError{error_number::invalidFileFormat, outline_.damage()};
        }
    }
    if (!stopped_) {
        stopped_ = true;
        stopError_ = errors::objectNotSet();
        if (opened_ && !tainted_ && !openSent_)
            pool_->giveBack(std::move(connection_));
        else
            pool_->discard(std::move(connection_));
    }
    return closed;
}

bool ReaderApplication::readOutline(const QByteArray& body)
{
    // outline_ changes only when the whole answer reads well, so a bad one leaves the known
    // outline standing.
    auto outline = DocumentOutline::read(body);
    if (!outline)
        return false;
    outline_ = std::move(*outline);
    return true;
}

MessageWriter ReaderApplication::openRequest(const QString& path) const
{
    return MessageWriter().u8(quint8(Op::Open)).path(path).u8(details_);
}

Result<int> ReaderApplication::integer(const MessageWriter& request)
{
    auto reply = call(request);
    if (!reply)
        return reply.error();
    MessageReader in(reply.value().body);
    qint32 value = 0;
    if (!in.i32(value))
        return readerStopped(document_, QStringLiteral("it sent a malformed answer"));
    return int(value);
}

Status ReaderApplication::copy(const MessageWriter& request)
{
    lostPicture_ = {};
    copied_.reset(); // nothing of the previous shape stays behind
    auto reply = call(request);
    if (!reply)
        return reply.error();
    if (!reply.value().pixels.isNull() || !reply.value().origin.original.isEmpty()) {
        copied_ = Picture::ofBitmap(std::move(reply.value().pixels), std::move(reply.value().origin));
        return {};
    }
    if (!MessageReader(reply.value().body).noPicture())
        return malformed("picture");
    return {};
}

Result<ReaderApplication::Reply> ReaderApplication::call(const MessageWriter& request)
{
    auto reply = callOnce(request);
    if (!reply && readAgainInFreshReader())
        reply = callOnce(request);
    return reply;
}

// Whatever a reader gathered from the documents it read before must not
// count against this one: a document that crashed it, hung it or ran it
// out of memory is opened once more in a reader that has read nothing,
// and only what that one does is told. True when the request can be
// sent again.
bool ReaderApplication::readAgainInFreshReader()
{
    // A reader with 3 documents behind it that crashes is replaced and the request can go out
    // again; a crash in the new one, with 0 behind it, stands.
    if (!limitBroken_ || readAgain_ || readerHadRead_ == 0)
        return false;
    // Set before the pool is asked, so a fresh reader that cannot be had is not asked for again.
    readAgain_ = true;
    QString why;
    auto fresh = pool_->fresh(why);
    if (!fresh)
        return false; // the first reader's failure stands
    // stop() gave the old connection away, and what was tied to it is reset: inbox_ may hold part
    // of a broken answer, callOnce() refuses while stopped_ is set, and the new reader gets the
    // full time limit.
    connection_ = std::move(fresh);
    readerHadRead_ = 0;
    stopped_ = false;
    stopError_ = {};
    limitBroken_ = false;
    inbox_.clear();
    readerMilliseconds_ = 0;
    if (!opened_)
        return true; // the request is Open itself
    // Copied because readOutline() overwrites outline_. The waiting request names its shape by
    // number, say page 2, shape 3, which can be relied on only if both outlines are equal.
    const DocumentOutline known = outline_;
    auto reply = callOnce(openRequest(document_));
    if (!reply)
        return false;
    if (!readOutline(reply.value().body) || outline_ != known) {
        malformed("answer");
        return false;
    }
    return true;
}

Result<ReaderApplication::Reply> ReaderApplication::callOnce(const MessageWriter& request)
{
    if (stopped_)
        return stopError_;
    // exitError() reads from connection_ how the reader ended, and runs before stopWith() gives
    // the connection away.
    if (!connection_->write(request.framed()))
        return stopWith(exitError());
    return receive();
}

RunError ReaderApplication::stopWith(RunError error)
{
    // Stored before stop() runs, which tells a failure from a plain release by this error's
    // number.
    stopError_ = error;
    stop();
    return error;
}

// The reader is not asked again: one that failed is ended at once,
// one let go without its document read whole is asked to end.
void ReaderApplication::stop()
{
    // The destructor comes here after quit() too, when connection_ has already been moved from.
    if (stopped_)
        return;
    stopped_ = true;
    // Number 0 means no failure was recorded, as when the application is destroyed without quit().
    if (stopError_.number == 0) {
        stopError_ = errors::objectNotSet();
        pool_->retire(std::move(connection_));
        return;
    }
    connection_->kill();
    pool_->discard(std::move(connection_));
}

// Reading answers: the frame, an error answer's number and words, a
// picture's origin and its pixels read straight into the image that will
// hold them.

Result<ReaderApplication::Reply> ReaderApplication::receive()
{
    if (stopped_)
        return stopError_;
    QElapsedTimer sinceYield;
    sinceYield.start();
    callTimer_.start();
    // Whatever way this call ends, its time counts towards the limit.
    struct Account {
        ReaderApplication& self;
        ~Account() { self.readerMilliseconds_ += self.callTimer_.elapsed(); }
    } account{*this};
    for (;;) {
        inbox_.append(connection_->readAll());
        if (inbox_.size() >= 4) {
            const quint32 length = qFromLittleEndian<quint32>(inbox_.constData());
            if (length == 0 || quint64(length) > maxReplyBytes(limits_.maxPixels))
                return malformed("answer");
            if (const std::optional<PictureHeader> picture = PictureHeader::read(inbox_))
                return receivePicture(*picture, sinceYield);
            if (quint64(inbox_.size()) >= 4 + quint64(length)) {
                QByteArray payload = inbox_.mid(4, length);
                inbox_.remove(0, 4 + length);
                auto body = unpack(payload);
                if (!body)
                    return body.error();
                return Reply{std::move(body).value(), {}, {}};
            }
        }
        if (auto failure = waitForMore(sinceYield))
            return stopWith(*failure);
    }
}

// A picture: its origin, then its pixels read straight into their image.
Result<ReaderApplication::Reply> ReaderApplication::receivePicture(const PictureHeader& header,
                                                                   QElapsedTimer& sinceYield)
{
    const qint32 width = header.width, height = header.height;
    const bool storedOnly = header.storedOnly();
    const qint64 bytes = header.pixelBytesFollowing();
    const qint32 least = storedOnly ? 0 : 1; // a stored metafile has no pixel size
    // A stored picture's size is what its file declares: its bytes are
    // written as they are, whatever size they claim.
    const bool tooLarge = !storedOnly && qint64(width) * height > limits_.maxPixels;
    if (width < least || height < least || tooLarge || !header.consistent())
        return malformed("picture");
    const qsizetype originEnd = PictureHeader::bytes + header.originBytes;
    while (inbox_.size() < originEnd) {
        inbox_.append(connection_->readAll());
        if (inbox_.size() < originEnd)
            if (auto failure = waitForMore(sinceYield))
                return stopWith(*failure);
    }
    Reply reply;
    const QByteArray originPayload = inbox_.mid(PictureHeader::bytes, header.originBytes);
    MessageReader in(originPayload);
    if (!in.origin(reply.origin) || !in.atEnd())
        return malformed("picture");
    inbox_.remove(0, originEnd);
    if (storedOnly) {
        if (reply.origin.original.isEmpty())
            return malformed("picture");
        if (width > 0 && height > 0)
            reply.origin.storedSize = QSize(width, height);
        return reply;
    }
    if (header.shared()) {
        std::optional<QImage> mapped;
        if (const int fd = connection_->takeDescriptor(); fd >= 0)
            mapped = mapSharedPixels(fd, width, height, header.transparent());
        if (!mapped)
            return malformed("picture");
        reply.pixels = std::move(*mapped);
        return reply;
    }
    QImage image(width, height, header.transparent() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull() || image.sizeInBytes() != bytes)
        return stopWith({error_number::outOfMemory,
                         QStringLiteral("Out of memory: no room for a %1 × %2 picture of \"%3\"")
                             .arg(width)
                             .arg(height)
                             .arg(document_)});
    char* target = reinterpret_cast<char*>(image.bits());
    qint64 got = std::min<qint64>(bytes, inbox_.size());
    memcpy(target, inbox_.constData(), size_t(got));
    inbox_.remove(0, qsizetype(got));
    while (got < bytes) {
        const qint64 read = connection_->read(target + got, bytes - got);
        if (read < 0)
            return stopWith(exitError());
        got += read;
        if (got < bytes)
            if (auto failure = waitForMore(sinceYield))
                return stopWith(*failure);
    }
    reply.pixels = std::move(image);
    return reply;
}

Result<QByteArray> ReaderApplication::unpack(const QByteArray& payload)
{
    MessageReader in(payload);
    quint8 status = 0;
    if (!in.u8(status))
        return malformed("answer");
    if (status == 0)
        return payload.mid(1);
    qint32 number = 0;
    QString description;
    if (!in.i32(number) || !in.text(description))
        return malformed("answer");
    lostPicture_ = lostPictureIn(in).value_or(PictureOrigin());
    // A document that gave an error is not read whole.
    tainted_ = true;
    // The reader ran out of memory, and ends itself.
    if (status == lastErrorStatus) {
        limitBroken_ = true;
        return stopWith({number, description});
    }
    return RunError{number, description};
}

// Waits for more of the answer, keeping the window live; an error when
// the child ended, ran past its time or the answer cannot be one.
std::optional<RunError> ReaderApplication::waitForMore(QElapsedTimer& sinceYield)
{
    // The limit counts the time the reader works on the document, not the
    // time this program spends writing its pictures.
    if (readerMilliseconds_ + callTimer_.elapsed() > qint64(limits_.secondsPerDocument) * 1000) {
        limitBroken_ = true;
        return readerStopped(document_,
                             QStringLiteral("reading took longer than the limit of %1 seconds per document")
                                 .arg(limits_.secondsPerDocument));
    }
    if (!connection_->running())
        return exitError();
    // An interrupted run waits for no reader, and reads nothing again.
    if (pool_->stopAsked()) {
        readAgain_ = true;
        return stopWith(readerStopped(document_, QStringLiteral("the run was interrupted")));
    }
    connection_->waitForReadyRead(10); // wakes as soon as something arrives
    // The window gets a turn every few milliseconds, not after every
    // piece of a large picture.
    if (sinceYield.elapsed() >= 8) {
        loop_.yield();
        sinceYield.restart();
    }
    return std::nullopt;
}

RunError ReaderApplication::exitError()
{
    const ReaderConnection::Ending ending = connection_->ending();
    if (ending.crashed) {
        // The reader reads the document through a mapping of the file: a
        // file cut short under it faults the reader (SIGBUS), which is no
        // fault of the document's contents. Nothing else faults a reader
        // so (the file may be whole again by the time this is asked).
        if (isBusError(ending.code) || fileSize(document_) != documentSize_)
            return readerStopped(document_, changedWhileRead(ending.code));
        limitBroken_ = true;
        return readerStopped(document_, crashReason(ending.code));
    }
    limitBroken_ = true;
    return readerStopped(document_, QStringLiteral("it ended with exit code %1").arg(ending.code));
}

// "it sent a malformed answer" (or picture): the reader is not asked again.
RunError ReaderApplication::malformed(const char* what)
{
    return stopWith(readerStopped(document_, QStringLiteral("it sent a malformed %1").arg(QLatin1String(what))));
}

namespace {

class SalvageSession final : public SalvagedPictures {
public:
    SalvageSession(std::unique_ptr<ReaderApplication> reader, int count) : reader_(std::move(reader)), count_(count) { }
    int count() const override { return count_; }
    Result<std::optional<Picture>> picture(int index) override { return reader_->copySalvaged(index); }

private:
    std::unique_ptr<ReaderApplication> reader_;
    int count_ = 0;
};

} // namespace

std::unique_ptr<PublisherApplication> readerApplication(std::shared_ptr<ReaderPool> pool,
                                                        std::unique_ptr<ReaderConnection> connection, EventLoop& loop,
                                                        const ReaderLimits& limits, quint8 details)
{
    return std::make_unique<ReaderApplication>(std::move(pool), std::move(connection), loop, limits, details);
}

void openAheadIn(PublisherApplication& application, const QString& path)
{
    // The cast is unchecked, so the application must really be a ReaderApplication.
    static_cast<ReaderApplication&>(application).openAhead(path);
}

Result<std::unique_ptr<SalvagedPictures>> salvagedPictures(std::shared_ptr<ReaderPool> pool,
                                                           std::unique_ptr<ReaderConnection> connection,
                                                           EventLoop& loop, const ReaderLimits& limits,
                                                           const QString& path)
{
    // Recovered pictures are written as stored, and told apart from what was read whole.
    auto reader = std::make_unique<ReaderApplication>(std::move(pool), std::move(connection), loop, limits,
                                                      quint8(open_detail::storedFile | open_detail::storedDigest));
    auto count = reader->salvage(path);
    if (!count)
        return count.error();
    return std::unique_ptr<SalvagedPictures>(std::make_unique<SalvageSession>(std::move(reader), count.value()));
}

} // namespace glintmark::built_in
