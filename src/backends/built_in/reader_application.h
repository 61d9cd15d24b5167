#pragma once
// One document's reader seen as the Publisher object model: the calls
// answered from the document's outline or by a request to the reader, and
// the reader's answers read off the connection (pixels read straight into
// their image) within the document's time limit, the window kept live
// meanwhile. A reader that stops becomes a run-time error that names the
// document. The reader comes from the pool and goes back to it when the
// document was read whole.

#include "built_in_publisher.h"
#include "protocol/document_outline.h"
#include "protocol/reader_protocol.h"
#include "reader_connection.h"

#include <QElapsedTimer>
#include <memory>
#include <optional>
#include <utility>

namespace glintmark::built_in {

using namespace glintmark::format;
using namespace glintmark::protocol;

class ReaderApplication final : public PublisherApplication {
public:
    ReaderApplication(std::shared_ptr<ReaderPool> pool, std::unique_ptr<ReaderConnection> connection, EventLoop& loop,
                      const ReaderLimits& limits, quint8 details);
    ~ReaderApplication() override { stop(); }

    Result<QString> name() override { return QStringLiteral("Glintmark built-in reader"); }
    Status open(const QString& path) override;
    // Sends Open without waiting for the answer: the child reads the
    // document, and draws its pictures ahead, while the program works on
    // the documents before it.
    void openAhead(const QString& path);

    // After a failed Open there is no active document, and the calls that
    // need one fail as Publisher's do: error 91, object not set. After the
    // child stopped, the document counts as empty: its one report said why.
    Result<int> pageCount() override;
    Result<int> shapeCount(int page) override;
    Status copyShape(int page, int shape) override;
    // The questions about a shape are answered from the outline Open gave.
    Result<int> hasTextFrame(int page, int shape) override;
    Status takeTextRange(int page, int shape) override;
    Result<int> inlineShapeCount(int page, int shape) override;
    Status copyInlineShape(int page, int shape, int inlineShape) override;
    // The picture the last copy gave, taken once.
    Result<std::optional<Picture>> copiedPicture() override { return std::exchange(copied_, std::nullopt); }
    Status releaseCopy() override
    {
        copied_.reset();
        return {};
    }
    PictureOrigin lostPicture() override { return lostPicture_; }
    int scratchAreaPictures() override { return outline_.scratchPictures(); }

    // How many pictures lie whole in a document that cannot be read.
    Result<int> salvage(const QString& path);
    Result<std::optional<Picture>> copySalvaged(int index);

    // Closing a damaged document tells what was missing from it. A reader
    // that read its document whole waits for the next one; any other is
    // ended, so that no document is read by a reader a damaged one touched.
    Status quit() override;

private:
    // An answer: a payload after the status byte, or a picture's pixels.
    struct Reply {
        QByteArray body;
        QImage pixels;
        PictureOrigin origin;
    };

    bool closed() const { return stopped_ || !opened_; }
    bool noDocument() const { return !stopped_ && !opened_; }
    // False when the answer to Open is not an outline.
    bool readOutline(const QByteArray& body);
    // The shape a question is about: Publisher's error when there is no
    // document or no such shape; none, and no error, once the reader stopped.
    Result<const protocol::ShapeOutline*> askedShape(int page, int shape) const;

    protocol::MessageWriter openRequest(const QString& path) const;
    Result<int> integer(const protocol::MessageWriter& request);
    Status copy(const protocol::MessageWriter& request);
    // Sends one request and waits for its answer; a reader that broke a
    // limit after reading other documents gets one more try in a fresh one.
    Result<Reply> call(const protocol::MessageWriter& request);
    bool readAgainInFreshReader();
    Result<Reply> callOnce(const protocol::MessageWriter& request);

    // Reading answers.
    Result<Reply> receive();
    Result<Reply> receivePicture(const protocol::PictureHeader& header, QElapsedTimer& sinceYield);
    Result<QByteArray> unpack(const QByteArray& payload);
    std::optional<RunError> waitForMore(QElapsedTimer& sinceYield);
    RunError exitError();
    RunError malformed(const char* what);

    RunError stopWith(RunError error);
    void stop();

    std::shared_ptr<ReaderPool> pool_;
    std::unique_ptr<ReaderConnection> connection_;
    // How many documents the reader had read before this one.
    int readerHadRead_ = connection_ ? connection_->documentsRead() : 0;
    EventLoop& loop_;
    ReaderLimits limits_;
    quint8 details_ = 0; // protocol::open_detail bits
    qint64 readerMilliseconds_ = 0;
    QElapsedTimer callTimer_;
    QString document_;
    QByteArray inbox_;
    protocol::DocumentOutline outline_; // what Open told of the pages and shapes
    qint64 documentSize_ = -1;          // the document's size when it was opened
    qint64 aheadSize_ = -1;             // the size of the document opened ahead
    std::optional<QString> openSent_;   // Open sent ahead, its answer not yet read
    bool opened_ = false;
    bool stopped_ = false;
    std::optional<Picture> copied_; // what the last copy gave, until it is taken
    PictureOrigin lostPicture_;     // what the reader told of the picture its last Copy could not draw
    bool tainted_ = false;          // the reader answered an error: the document was not read whole
    bool limitBroken_ = false;      // the reader crashed, hung or ran out of memory
    bool readAgain_ = false;        // the document was opened again in a fresh reader
    RunError stopError_;
};

// An application over a reader taken from `pool`; `details` are the
// protocol's open_detail bits, what each picture brings besides its pixels.
std::unique_ptr<PublisherApplication> readerApplication(std::shared_ptr<ReaderPool> pool,
                                                        std::unique_ptr<ReaderConnection> connection, EventLoop& loop,
                                                        const ReaderLimits& limits, quint8 details);

// Sends Open for `path` to an application readerApplication made, without
// waiting: its child reads the document, and draws ahead, meanwhile.
void openAheadIn(PublisherApplication& application, const QString& path);

// The pictures lying whole in a document that cannot be read, found by a
// reader that is ended afterwards.
Result<std::unique_ptr<SalvagedPictures>> salvagedPictures(std::shared_ptr<ReaderPool> pool,
                                                           std::unique_ptr<ReaderConnection> connection,
                                                           EventLoop& loop, const ReaderLimits& limits,
                                                           const QString& path);

} // namespace glintmark::built_in
