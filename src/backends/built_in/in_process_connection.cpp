#include "in_process_connection.h"

#include "platform/error_numbers.h"
#include "protocol/reader_protocol.h"
#include "reader_child/image_formats.h"
#include "reader_child/reader_child.h"

#include <QtEndian>
#include <cstring>
#include <optional>

namespace glintmark::built_in {

namespace {

class InProcessConnection final : public ReaderConnection {
public:
    explicit InProcessConnection(const ReaderLimits& limits)
        : limits_(limits), missingFormats_(reader::missingImageFormats())
    {
    }

    // Each whole request is answered as it arrives.
    bool write(const QByteArray& bytes) override
    {
        if (closed_)
            return false;
        requests_ += bytes;
        while (requests_.size() >= 4 && !closed_) {
            const quint32 length = qFromLittleEndian<quint32>(requests_.constData());
            if (length == 0 || length > protocol::maxRequestBytes) { // as a reader process refuses it
                end(3);
                return false;
            }
            if (quint32(requests_.size() - 4) < length)
                break;
            const QByteArray request = requests_.mid(4, qsizetype(length));
            requests_.remove(0, qsizetype(length) + 4);
            answer(request);
        }
        return true;
    }
    QByteArray readAll() override
    {
        QByteArray all = answers_.mid(qsizetype(readFrom_));
        answers_.clear();
        readFrom_ = 0;
        return all;
    }
    qint64 read(char* into, qint64 most) override
    {
        const qint64 left = qint64(answers_.size()) - readFrom_;
        if (left <= 0)
            return closed_ ? -1 : 0;
        const qint64 n = std::min(most, left);
        std::memcpy(into, answers_.constData() + readFrom_, size_t(n));
        readFrom_ += n;
        if (readFrom_ == answers_.size()) {
            answers_.clear();
            readFrom_ = 0;
        }
        return n;
    }
    void waitForReadyRead(int) override { } // every answer is there once its request is written
    bool running() override { return !closed_ || readFrom_ < answers_.size(); }
    Ending ending() override { return {false, code_}; }
    void close() override { end(0); }
    bool ended() override { return closed_ && readFrom_ >= answers_.size(); }
    void kill() override
    {
        end(0);
        answers_.clear();
        readFrom_ = 0;
    }

private:
    void answer(const QByteArray& request)
    {
        if (!session_)
            session_.emplace(limits_, missingFormats_, false);
        bool quit = false;
        reader::ChildReply reply;
        // What the image libraries write on the standard error stream is
        // not caught here, as the program's own lines go there too: a
        // damaged picture's reason lacks their words (the page leaves the
        // lines out).
        try {
            reply = session_->answer(request, quit);
        } catch (const std::bad_alloc&) {
            answers_ += protocol::lastErrorReply(
                {error_number::outOfMemory,
                 QStringLiteral("Out of memory: the document needs more than the %1 MB memory limit")
                     .arg(limits_.memoryBytes >> 20)});
            end(4);
            return;
        }
        answers_ += reply.bytes;
        if (!reply.pixels.isNull())
            answers_.append(reinterpret_cast<const char*>(reply.pixels.constBits()),
                            qsizetype(reply.pixels.sizeInBytes()));
        if (quit)
            session_.reset(); // nothing of one document is left for the next
    }
    void end(int code)
    {
        if (!closed_)
            code_ = code;
        closed_ = true;
        session_.reset();
    }

    ReaderLimits limits_;
    QStringList missingFormats_;
    std::optional<reader::ReaderSession> session_;
    QByteArray requests_;
    QByteArray answers_;
    qint64 readFrom_ = 0;
    bool closed_ = false;
    int code_ = 0;
};

} // namespace

std::unique_ptr<ReaderConnection> inProcessReader(const ReaderLimits& limits)
{
    // Qt's notes on pictures are the reader's, as a reader process keeps them.
    static const bool notesKept = (reader::keepQtNotesForPictures("glintmark-extract"), true);
    Q_UNUSED(notesKept);
    return std::make_unique<InProcessConnection>(limits);
}

} // namespace glintmark::built_in
