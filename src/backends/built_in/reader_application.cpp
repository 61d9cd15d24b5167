#include "reader_application.h"

#include "platform/native_path.h"
#include "reader_application_class.h"
#include "reader_stop_reasons.h"

namespace glintmark::built_in {

using namespace glintmark::format;
using namespace glintmark::protocol;

using namespace protocol;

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
        document_ = *openSent_;
        (void)receive();
        tainted_ = true; // a document opened and left is not read whole
    }
    const bool sentAhead = openSent_ && *openSent_ == path;
    openSent_.reset();
    document_ = path;
    documentSize_ = sentAhead ? aheadSize_ : fileSize(path);
    auto reply = sentAhead ? receive() : callOnce(openRequest(path));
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
    details_ |= open_detail::drawAhead;
    if (!stopped_ && !openSent_ && connection_->write(openRequest(path).framed())) {
        openSent_ = path;
        aheadSize_ = fileSize(path);
    }
}

Result<int> ReaderApplication::pageCount()
{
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
    if (!limitBroken_ || readAgain_ || readerHadRead_ == 0)
        return false;
    readAgain_ = true;
    QString why;
    auto fresh = pool_->fresh(why);
    if (!fresh)
        return false; // the first reader's failure stands
    connection_ = std::move(fresh);
    readerHadRead_ = 0;
    stopped_ = false;
    stopError_ = {};
    limitBroken_ = false;
    inbox_.clear();
    readerMilliseconds_ = 0;
    if (!opened_)
        return true; // the request is Open itself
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
    if (!connection_->write(request.framed()))
        return stopWith(exitError());
    return receive();
}

RunError ReaderApplication::stopWith(RunError error)
{
    stopError_ = error;
    stop();
    return error;
}

// The reader is not asked again: one that failed is ended at once,
// one let go without its document read whole is asked to end.
void ReaderApplication::stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    if (stopError_.number == 0) {
        stopError_ = errors::objectNotSet();
        pool_->retire(std::move(connection_));
        return;
    }
    connection_->kill();
    pool_->discard(std::move(connection_));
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
