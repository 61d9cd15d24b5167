// Reading a reader's answers off its connection: the frame, an error
// answer's number and words, a picture's origin and its pixels read straight
// into the image that will hold them, all within the document's time limit
// and with the window kept live meanwhile.

#include "platform/native_path.h"
#include "reader_application_class.h"
#include "reader_stop_reasons.h"
#include "shared_pixels.h"

#include <QtEndian>
#include <cstring>

namespace glintmark::built_in {

using namespace glintmark::format;
using namespace glintmark::protocol;

using namespace protocol;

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

} // namespace glintmark::built_in
