#include "reader_application.h"

#include "format/document_model.h"
#include "platform/native_path.h"
#include "protocol/reader_protocol.h"
#include "reader_connection.h"
#include "shared_pixels.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QtEndian>
#include <csignal>
#include <cstring>
#include <optional>

namespace glintmark::reader {

using namespace protocol;

namespace {

// A signal that ends a process from outside, rather than the process
// faulting on what it read.
QString crashReason(int signalNumber)
{
#ifdef Q_OS_WIN
    Q_UNUSED(signalNumber);
    return QStringLiteral("it crashed on the document's contents");
#else
    const char* name = ::sigabbrev_np(signalNumber);
    const QString signal
        = name ? QStringLiteral("SIG") + QLatin1String(name) : QStringLiteral("signal %1").arg(signalNumber);
    switch (signalNumber) {
    case SIGKILL:
    case SIGTERM:
    case SIGINT:
    case SIGHUP:
    case SIGQUIT: return QStringLiteral("it was ended from outside (%1)").arg(signal);
    default: return QStringLiteral("it crashed on the document's contents (%1)").arg(signal);
    }
#endif
}

// The fault of a mapped file cut short under its reader.
bool isBusError(int signalNumber)
{
#ifdef SIGBUS
    return signalNumber == SIGBUS;
#else
    Q_UNUSED(signalNumber);
    return false;
#endif
}

// A file changed under the child's reading of it.
QString changedWhileRead(int signalNumber)
{
    const QString what = QStringLiteral("the document was changed or cut short while it was read");
#ifdef Q_OS_WIN
    Q_UNUSED(signalNumber);
    return what;
#else
    const char* name = ::sigabbrev_np(signalNumber);
    return name ? what + QStringLiteral(" (SIG%1)").arg(QLatin1String(name)) : what;
#endif
}

RunError readerStopped(const QString& document, const QString& why)
{
    return {error_number::serverUnavailable,
            QStringLiteral("The built-in reader stopped while reading \"%1\": %2").arg(document, why)};
}

class ReaderApplication final : public PublisherApplication {
public:
    ReaderApplication(std::shared_ptr<ReaderPool> pool, std::unique_ptr<ReaderConnection> connection,
                      Clipboard& clipboard, EventLoop& loop, const ReaderLimits& limits, quint8 details)
        : pool_(std::move(pool)), connection_(std::move(connection)), clipboard_(clipboard), loop_(loop),
          limits_(limits), details_(details)
    {
    }

    ~ReaderApplication() override { stop(); }

    Result<QString> name() override { return QStringLiteral("Glintmark built-in reader"); }

    Status open(const QString& path) override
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
            return stopWith(readerStopped(document_, QStringLiteral("it sent a malformed answer")));
        opened_ = true;
        return {};
    }

    // Sends Open without waiting for the answer: the child reads the
    // document, and draws its pictures ahead, while the program works on
    // the documents before it.
    void openAhead(const QString& path)
    {
        details_ |= open_detail::drawAhead;
        if (!stopped_ && !openSent_ && connection_->write(openRequest(path).framed())) {
            openSent_ = path;
            aheadSize_ = fileSize(path);
        }
    }

    // After a failed Open there is no active document, and the calls that
    // need one fail as Publisher's do: error 91, object not set. After the
    // child stopped, the document counts as empty: its one report said why.
    Result<int> pageCount() override
    {
        if (noDocument())
            return errors::objectNotSet();
        if (closed())
            return 0;
        return int(outline_.size());
    }
    Result<int> shapeCount(int page) override
    {
        if (noDocument())
            return errors::objectNotSet();
        if (closed())
            return 0;
        if (page < 1 || page > outline_.size())
            return errors::subscriptOutOfRange();
        return int(outline_.at(page - 1).size());
    }
    Status copyShape(int page, int shape) override
    {
        if (noDocument())
            return errors::objectNotSet();
        if (closed())
            return clipboard_.put(ClipboardContent());
        const ShapeOutline* known = outlined(page, shape);
        if (!known)
            return errors::subscriptOutOfRange();
        if (!known->picture && !known->textFrame)
            return clipboard_.put(ClipboardContent()); // nothing to copy: no trip to the reader
        return copy(MessageWriter().u8(quint8(Op::CopyShape)).i32(page).i32(shape));
    }
    // The questions about a shape are answered from the outline Open gave.
    Result<int> hasTextFrame(int page, int shape) override
    {
        if (noDocument())
            return errors::objectNotSet();
        if (closed())
            return 0;
        const ShapeOutline* known = outlined(page, shape);
        if (!known)
            return errors::subscriptOutOfRange();
        return known->textFrame ? 1 : 0;
    }
    Status takeTextRange(int page, int shape) override
    {
        if (noDocument())
            return errors::objectNotSet();
        if (closed())
            return {};
        const ShapeOutline* known = outlined(page, shape);
        if (!known)
            return errors::subscriptOutOfRange();
        return known->textFrame ? Status() : Status(errors::invalidPropertyValue());
    }
    Result<int> inlineShapeCount(int page, int shape) override
    {
        if (noDocument())
            return errors::objectNotSet();
        if (closed())
            return 0;
        const ShapeOutline* known = outlined(page, shape);
        if (!known)
            return errors::subscriptOutOfRange();
        return known->inlinePictures;
    }
    Status copyInlineShape(int page, int shape, int inlineShape) override
    {
        if (noDocument())
            return errors::objectNotSet();
        if (closed())
            return clipboard_.put(ClipboardContent());
        return copy(MessageWriter().u8(quint8(Op::CopyInline)).i32(page).i32(shape).i32(inlineShape));
    }
    // How many pictures lie whole in a document that cannot be read.
    Result<int> salvage(const QString& path)
    {
        document_ = path;
        return integer(MessageWriter().u8(quint8(Op::Salvage)).path(path).u8(details_));
    }
    Status copySalvaged(int index)
    {
        if (stopped_)
            return stopError_;
        return copy(MessageWriter().u8(quint8(Op::CopySalvaged)).i32(index));
    }

    // Closing a damaged document tells what was missing from it. A reader
    // that read its document whole waits for the next one; any other is
    // ended, so that no document is read by a reader a damaged one touched.
    Status quit() override
    {
        Status closed;
        if (!stopped_)
            if (auto reply = call(MessageWriter().u8(quint8(Op::Quit))); !reply)
                closed = reply.error();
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

private:
    bool closed() const { return stopped_ || !opened_; }

    // What Open told of the document's pages and shapes.
    struct ShapeOutline {
        bool picture = false;
        bool textFrame = false;
        int inlinePictures = 0;
        bool operator==(const ShapeOutline&) const = default;
    };
    // False when the outline is not one.
    bool readOutline(const QByteArray& body)
    {
        protocol::MessageReader in(body);
        qint32 pages = 0;
        if (!in.i32(pages) || pages < 0)
            return false;
        QList<QList<ShapeOutline>> outline;
        for (qint32 p = 0; p < pages; ++p) {
            qint32 shapes = 0;
            if (!in.i32(shapes) || shapes < 0 || shapes > qint32(maxShapesPerDocument))
                return false;
            QList<ShapeOutline> page;
            for (qint32 s = 0; s < shapes; ++s) {
                quint8 flags = 0;
                qint32 inlines = 0;
                if (!in.u8(flags) || !in.i32(inlines) || inlines < 0)
                    return false;
                page.append({bool(flags & outline_flag::picture), bool(flags & outline_flag::textFrame), inlines});
            }
            outline.append(page);
        }
        outline_ = std::move(outline);
        return in.atEnd();
    }
    const ShapeOutline* outlined(int page, int shape) const
    {
        if (page < 1 || page > outline_.size())
            return nullptr;
        const QList<ShapeOutline>& shapes = outline_.at(page - 1);
        return shape >= 1 && shape <= shapes.size() ? &shapes.at(shape - 1) : nullptr;
    }
    bool noDocument() const { return !stopped_ && !opened_; }

    // An answer: a payload after the status byte, or a picture's pixels.
    struct Reply {
        QByteArray body;
        QImage pixels;
        PictureOrigin origin;
    };

    Result<int> integer(const MessageWriter& request)
    {
        auto reply = call(request);
        if (!reply)
            return reply.error();
        protocol::MessageReader in(reply.value().body);
        qint32 value = 0;
        if (!in.i32(value))
            return readerStopped(document_, QStringLiteral("it sent a malformed answer"));
        return int(value);
    }

    PictureOrigin lostPicture() override { return lostPicture_; }

    Status copy(const MessageWriter& request)
    {
        lostPicture_ = {};
        auto reply = call(request);
        if (!reply) {
            clipboard_.put(ClipboardContent()); // nothing of the previous shape stays behind
            return reply.error();
        }
        if (!reply.value().pixels.isNull() || !reply.value().origin.original.isEmpty()) {
            ClipboardContent picture = ClipboardContent::ofBitmap(std::move(reply.value().pixels));
            picture.origin = std::move(reply.value().origin);
            return clipboard_.put(std::move(picture));
        }
        protocol::MessageReader in(reply.value().body);
        ClipboardContent content;
        if (!in.content(content)) {
            return stopWith(readerStopped(document_, QStringLiteral("it sent a malformed picture")));
        }
        return clipboard_.put(std::move(content));
    }

    // Waits for more of the answer, keeping the window live; an error when
    // the child ended, ran past its time or the answer cannot be one.
    std::optional<RunError> waitForMore(QElapsedTimer& sinceYield)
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
        connection_->waitForReadyRead(10); // wakes as soon as something arrives
        // The window gets a turn every few milliseconds, not after every
        // piece of a large picture.
        if (sinceYield.elapsed() >= 8) {
            loop_.yield();
            sinceYield.restart();
        }
        return std::nullopt;
    }

    // Sends one request and waits for its answer. A picture's pixels are read
    // straight into the image that will hold them.
    MessageWriter openRequest(const QString& path) const
    {
        return MessageWriter().u8(quint8(Op::Open)).path(path).u8(details_);
    }

    // Sends one request and waits for its answer; a reader that broke a
    // limit after reading other documents gets one more try in a fresh one.
    Result<Reply> call(const MessageWriter& request)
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
    bool readAgainInFreshReader()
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
        const QList<QList<ShapeOutline>> known = outline_;
        auto reply = callOnce(openRequest(document_));
        if (!reply)
            return false;
        if (!readOutline(reply.value().body) || outline_ != known) {
            stopWith(readerStopped(document_, QStringLiteral("it sent a malformed answer")));
            return false;
        }
        return true;
    }

    Result<Reply> callOnce(const MessageWriter& request)
    {
        if (stopped_)
            return stopError_;
        if (!connection_->write(request.framed()))
            return stopWith(exitError());
        return receive();
    }

    // Waits for the answer to the request sent last.
    Result<Reply> receive()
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
        auto malformed
            = [this] { return stopWith(readerStopped(document_, QStringLiteral("it sent a malformed answer"))); };
        for (;;) {
            inbox_.append(connection_->readAll());
            if (inbox_.size() >= 4) {
                const quint32 length = qFromLittleEndian<quint32>(inbox_.constData());
                if (length == 0 || quint64(length) > maxReplyBytes(limits_.maxPixels))
                    return malformed();
                const quint8 kind = inbox_.size() >= 6 ? quint8(inbox_.at(5)) : 0;
                if (inbox_.size() >= pictureHeaderBytes && quint8(inbox_.at(4)) == pictureStatus
                    && (kind == opaquePixelsKind || kind == transparentPixelsKind || kind == storedOnlyKind
                        || kind == opaqueSharedKind || kind == transparentSharedKind))
                    return receivePicture(length, kind, sinceYield);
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
    Result<Reply> receivePicture(quint32 length, quint8 kind, QElapsedTimer& sinceYield)
    {
        const qint32 width = qFromLittleEndian<qint32>(inbox_.constData() + 6);
        const qint32 height = qFromLittleEndian<qint32>(inbox_.constData() + 10);
        const qint32 originBytes = qFromLittleEndian<qint32>(inbox_.constData() + 14);
        const bool storedOnly = kind == storedOnlyKind;
        const bool shared = kind == opaqueSharedKind || kind == transparentSharedKind;
        const qint64 bytes = storedOnly || shared ? 0 : qint64(width) * height * 4;
        const qint64 headerBytes = pictureHeaderBytes - 4;
        const qint32 least = storedOnly ? 0 : 1; // a stored metafile has no pixel size
        // A stored picture's size is what its file declares: its bytes are
        // written as they are, whatever size they claim.
        const bool tooLarge = !storedOnly && qint64(width) * height > limits_.maxPixels;
        if (width < least || height < least || tooLarge || originBytes < 0
            || headerBytes + originBytes + bytes != qint64(length))
            return stopWith(readerStopped(document_, QStringLiteral("it sent a malformed picture")));
        while (inbox_.size() < pictureHeaderBytes + originBytes) {
            inbox_.append(connection_->readAll());
            if (inbox_.size() < pictureHeaderBytes + originBytes)
                if (auto failure = waitForMore(sinceYield))
                    return stopWith(*failure);
        }
        Reply reply;
        const QByteArray originPayload = inbox_.mid(pictureHeaderBytes, originBytes);
        protocol::MessageReader in(originPayload);
        if (!in.origin(reply.origin) || !in.atEnd())
            return stopWith(readerStopped(document_, QStringLiteral("it sent a malformed picture")));
        inbox_.remove(0, pictureHeaderBytes + originBytes);
        if (storedOnly) {
            if (reply.origin.original.isEmpty())
                return stopWith(readerStopped(document_, QStringLiteral("it sent a malformed picture")));
            if (width > 0 && height > 0)
                reply.origin.storedSize = QSize(width, height);
            return reply;
        }
        if (shared) {
            std::optional<QImage> mapped;
            if (const int fd = connection_->takeDescriptor(); fd >= 0)
                mapped = mapSharedPixels(fd, width, height, kind == transparentSharedKind);
            if (!mapped)
                return stopWith(readerStopped(document_, QStringLiteral("it sent a malformed picture")));
            reply.pixels = std::move(*mapped);
            return reply;
        }
        QImage image(width, height, kind == transparentPixelsKind ? QImage::Format_ARGB32 : QImage::Format_RGB32);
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

    Result<QByteArray> unpack(const QByteArray& payload)
    {
        protocol::MessageReader in(payload);
        quint8 status = 0;
        if (!in.u8(status))
            return stopWith(readerStopped(document_, QStringLiteral("it sent a malformed answer")));
        if (status == 0)
            return payload.mid(1);
        qint32 number = 0;
        QString description;
        if (!in.i32(number) || !in.text(description))
            return stopWith(readerStopped(document_, QStringLiteral("it sent a malformed answer")));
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

    RunError exitError()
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

    RunError stopWith(RunError error)
    {
        stopError_ = error;
        stop();
        return error;
    }

    // The reader is not asked again: one that failed is ended at once,
    // one let go without its document read whole is asked to end.
    void stop()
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

    std::shared_ptr<ReaderPool> pool_;
    std::unique_ptr<ReaderConnection> connection_;
    // How many documents the reader had read before this one.
    int readerHadRead_ = connection_ ? connection_->documentsRead() : 0;
    Clipboard& clipboard_;
    EventLoop& loop_;
    ReaderLimits limits_;
    quint8 details_ = 0; // protocol::open_detail bits
    qint64 readerMilliseconds_ = 0;
    QElapsedTimer callTimer_;
    QString document_;
    QByteArray inbox_;
    QList<QList<ShapeOutline>> outline_; // what Open told of the pages and shapes
    qint64 documentSize_ = -1;           // the document's size when it was opened
    qint64 aheadSize_ = -1;              // the size of the document opened ahead
    std::optional<QString> openSent_;    // Open sent ahead, its answer not yet read
    bool opened_ = false;
    bool stopped_ = false;
    PictureOrigin lostPicture_; // what the reader told of the picture its last Copy could not draw
    bool tainted_ = false;      // the reader answered an error: the document was not read whole
    bool limitBroken_ = false;  // the reader crashed, hung or ran out of memory
    bool readAgain_ = false;    // the document was opened again in a fresh reader
    RunError stopError_;
};

class SalvageSession final : public SalvagedPictures {
public:
    SalvageSession(std::unique_ptr<ReaderApplication> reader, int count) : reader_(std::move(reader)), count_(count) { }
    int count() const override { return count_; }
    Status copy(int index) override { return reader_->copySalvaged(index); }

private:
    std::unique_ptr<ReaderApplication> reader_;
    int count_ = 0;
};

} // namespace

std::unique_ptr<PublisherApplication> readerApplication(std::shared_ptr<ReaderPool> pool,
                                                        std::unique_ptr<ReaderConnection> connection,
                                                        Clipboard& clipboard, EventLoop& loop,
                                                        const ReaderLimits& limits, quint8 details)
{
    return std::make_unique<ReaderApplication>(std::move(pool), std::move(connection), clipboard, loop, limits,
                                               details);
}

void openAheadIn(PublisherApplication& application, const QString& path)
{
    static_cast<ReaderApplication&>(application).openAhead(path);
}

Result<std::unique_ptr<SalvagedPictures>> salvagedPictures(std::shared_ptr<ReaderPool> pool,
                                                           std::unique_ptr<ReaderConnection> connection,
                                                           Clipboard& clipboard, EventLoop& loop,
                                                           const ReaderLimits& limits, const QString& path)
{
    // Recovered pictures are written as stored, and told apart from what was read whole.
    auto reader = std::make_unique<ReaderApplication>(std::move(pool), std::move(connection), clipboard, loop, limits,
                                                      quint8(open_detail::storedFile | open_detail::storedDigest));
    auto count = reader->salvage(path);
    if (!count)
        return count.error();
    return std::unique_ptr<SalvagedPictures>(std::make_unique<SalvageSession>(std::move(reader), count.value()));
}

} // namespace glintmark::reader
