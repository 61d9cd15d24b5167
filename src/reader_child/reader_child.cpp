#include "reader_child.h"

#include "library_messages.h"
#include "memory_file_pixels.h"
#include "picture_origin.h"

#include "document/document_reader.h"
#include "protocol/document_outline.h"
#include "protocol/reader_protocol.h"
#include "render/alpha_conversion.h"
#include "render/picture_decoder.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <memory>
#include <new>
#include <unistd.h>

namespace glintmark::reader {

using namespace glintmark::format;
using namespace glintmark::document;
using namespace glintmark::render;
using namespace glintmark::protocol;

namespace {

// What a child may hold drawn ahead of the walk.
constexpr qint64 maxAheadBytes = qint64(128) << 20; // several children may each hold this much
constexpr size_t maxAheadPictures = 64;
constexpr qint64 maxKeptDrawingBytes = qint64(64) << 20;

// What Open's answer tells of a document read. What is missing from a
// damaged document comes with it too, so that closing it needs no answer.
DocumentOutline outlineOf(const DocumentModel& document, const QString& path)
{
    QList<QList<ShapeOutline>> pages;
    for (const PageModel& page : document.pages) {
        QList<ShapeOutline> shapes;
        for (const ShapeModel& shape : page.shapes)
            shapes.append({shape.picture.has_value(), shape.hasTextFrame, int(shape.inlinePictures.size())});
        pages.append(shapes);
    }
    int scratchPictures = 0;
    for (const ShapeModel& shape : document.scratchArea)
        scratchPictures += (shape.picture ? 1 : 0) + int(shape.inlinePictures.size());
    const QString damage
        = document.damage.isEmpty() ? QString() : QStringLiteral("\"%1\" is damaged: %2").arg(path, document.damage);
    return {pages, scratchPictures, damage};
}

std::unique_ptr<QGuiApplication>& guiApplication()
{
    static std::unique_ptr<QGuiApplication> app;
    return app;
}

BeforeOpen beforeOpen = nullptr;

} // namespace

void setBeforeOpen(BeforeOpen hook)
{
    beforeOpen = hook;
}

// Qt's font and SVG machinery wants a GUI application; start it only when a
// picture is first decoded, so opening a document stays quick.
namespace {
const char* notingProgram = "glintmark-reader";
} // namespace

void keepQtNotesForPictures(const char* program)
{
    notingProgram = program;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtFatalMsg) {
            const QByteArray line = QByteArray(notingProgram) + ": " + message.toLocal8Bit() + '\n';
            const int stream = libraryMessages().originalStream();
            for (qsizetype sent = 0; sent < line.size();) {
                const auto n = ::write(stream, line.constData() + sent, size_t(line.size() - sent));
                if (n <= 0)
                    break;
                sent += n;
            }
        } else if (QByteArray(context.category ? context.category : "").startsWith("qt.gui.imageio")
                   && type != QtDebugMsg && type != QtInfoMsg) {
            libraryMessages().addNote(message); // told with the picture, when it fails or is salvaged
        }
    });
}

void ensureGuiApplication()
{
    std::unique_ptr<QGuiApplication>& app = guiApplication();
    if (app || QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "glintmark-reader";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
}

void endGuiApplication()
{
    guiApplication().reset();
}

ReaderSession::ReaderSession(ReaderLimits limits, QStringList missingFormats, bool pixelsInMemoryFiles)
    : limits_(limits), missingFormats_(std::move(missingFormats)), pixelsInMemoryFiles_(pixelsInMemoryFiles),
      drawnPictures_(maxKeptDrawingBytes)
{
}

RunError ReaderSession::incompleteReader(const QString& path) const
{
    return {error_number::cannotCreateObject,
            QStringLiteral("\"%1\" could not be read: this copy of the built-in reader cannot decode %2 pictures, as "
                           "their image plugins are missing beside it (reinstall Glintmark)")
                .arg(path, missingFormats_.join(QStringLiteral(", ")))};
}

const ShapeModel* ReaderSession::shapeAt(qint32 page, qint32 shape) const
{
    if (!document_ || page < 1 || page > document_->pages.size())
        return nullptr;
    const auto& shapes = document_->pages.at(page - 1).shapes;
    if (shape < 1 || shape > shapes.size())
        return nullptr;
    return &shapes.at(shape - 1);
}

bool ReaderSession::salvagedWhole(const PictureData& picture)
{
    // Bytes that look whole can still hold a block from elsewhere in the
    // file: a recovered picture must decode to its end without a word from
    // its decoder. Pattern tiles and the like are no pictures of their own.
    constexpr int leastSide = 16;
    if (picture.kind == PictureKind::Wmf || picture.kind == PictureKind::Emf || picture.kind == PictureKind::Pict)
        ensureGuiApplication();
    (void)libraryMessages().take();
    const auto image = decodePicture(picture, limits_);
    const bool quiet = libraryMessages().take().isEmpty();
    return image && quiet && std::max(image.value().width(), image.value().height()) >= leastSide;
}

ChildReply ReaderSession::pictureReply(const PictureData& picture)
{
    // Written as stored: a picture whose stored file checks out needs no decoding.
    if (details_ & open_detail::storedFileOnly)
        if (const auto size = storedFileCheck(picture))
            return {storedPictureReply(*size, pictureOrigin(picture, details_, storedDigests_)), {}};
    // Drawing metafiles needs fonts, which need the GUI application; bitmaps do not.
    if (picture.kind == PictureKind::Wmf || picture.kind == PictureKind::Emf || picture.kind == PictureKind::Pict
        || picture.kind == PictureKind::BorderArt)
        ensureGuiApplication();
    const auto origin = pictureOrigin(picture, details_, storedDigests_);
    if (auto drawn = drawnPictures_.find(picture))
        return {pictureReplyHeader(drawn->width(), drawn->height(), drawn->hasAlphaChannel(), origin), *drawn};
    // What the libraries said of another picture (a warning over one that
    // decoded) is not this one's.
    (void)libraryMessages().take();
    auto image
        = decodePicture(picture, limits_, pixelsInMemoryFiles_ ? render::BlankImage(blankInMemoryFile) : nullptr);
    if (!image) {
        RunError e = image.error();
        e.description = QStringLiteral("In \"%1\": %2").arg(path_, e.description);
        if (QString said = libraryMessages().take(); !said.isEmpty())
            e.description += QStringLiteral(" (%1)").arg(
                said.replace(QLatin1String("libpng error: "), QLatin1String("libpng: "))
                    .replace(QLatin1String("libpng warning: "), QLatin1String("libpng: ")));
        // What is known of the picture goes with it: its size as its file
        // declares it, read from the header alone.
        PictureOrigin lost = origin;
        QBuffer header;
        header.setData(picture.bytes);
        if (const QSize declared = QImageReader(&header).size(); declared.isValid())
            lost.storedSize = declared;
        return {lostPictureReply(e, lost), {}};
    }
    QImage pixels = std::move(image).value();
    // Transparency travels as it is: the writer lays it on white where the
    // file format has none.
    const bool transparent = pixels.hasAlphaChannel();
    pixels = transparent ? render::straightAlpha(std::move(pixels)) : pixels.convertToFormat(QImage::Format_RGB32);
    pixels = sealedInMemoryFile(std::move(pixels)); // drawn: from here on it only travels
    if (pixels.isNull())
        return {errorReply({error_number::outOfMemory,
                            QStringLiteral("Out of memory: a picture in \"%1\" is too large").arg(path_)}),
                {}};
    drawnPictures_.keep(picture, pixels);
    return {pictureReplyHeader(pixels.width(), pixels.height(), transparent, origin), pixels};
}

ChildReply ReaderSession::pictureAt(const PicturePlace& place, const PictureData& picture)
{
    if (!ahead_.empty() && ahead_.front().first == place) {
        ChildReply ready = std::move(ahead_.front().second);
        aheadBytes_ -= ready.bytes.size() + ready.pixels.sizeInBytes();
        ahead_.pop_front();
        return ready;
    }
    // The walk went elsewhere: what was drawn ahead is of no use.
    ahead_.clear();
    aheadBytes_ = 0;
    next_ = placeAfter(place);
    return pictureReply(picture);
}

std::optional<ReaderSession::PicturePlace> ReaderSession::placeAfter(const PicturePlace& place) const
{
    if (!document_)
        return std::nullopt;
    // Inline pictures of a text frame follow their shape.
    if (const ShapeModel* s = shapeAt(place.page, place.shape);
        s && s->hasTextFrame && place.inlineIndex < s->inlinePictures.size())
        return PicturePlace{place.page, place.shape, place.inlineIndex + 1};
    qint32 page = place.page, shape = place.shape + 1;
    for (; page <= document_->pages.size(); ++page, shape = 1) {
        const QList<ShapeModel>& shapes = document_->pages.at(page - 1).shapes;
        for (; shape <= shapes.size(); ++shape) {
            const ShapeModel& s = shapes.at(shape - 1);
            if (s.picture)
                return PicturePlace{page, shape, 0};
            if (s.hasTextFrame && !s.inlinePictures.isEmpty())
                return PicturePlace{page, shape, 1};
        }
    }
    return std::nullopt;
}

bool ReaderSession::prepareNext()
{
    // One picture ahead, or, asked to draw ahead, as many as fit the budget.
    const bool drawAhead = details_ & open_detail::drawAhead;
    if (!next_ || (!drawAhead && !ahead_.empty()) || aheadBytes_ >= maxAheadBytes || ahead_.size() >= maxAheadPictures)
        return false;
    const PicturePlace place = *next_;
    next_ = placeAfter(place);
    const ShapeModel* s = shapeAt(place.page, place.shape);
    const PictureData* picture = !s                     ? nullptr
        : place.inlineIndex == 0                        ? (s->picture ? &*s->picture : nullptr)
        : place.inlineIndex <= s->inlinePictures.size() ? &s->inlinePictures.at(place.inlineIndex - 1)
                                                        : nullptr;
    if (!picture)
        return false;
    try {
        ChildReply reply = pictureReply(*picture);
        aheadBytes_ += reply.bytes.size() + reply.pixels.sizeInBytes();
        ahead_.emplace_back(place, std::move(reply));
    } catch (const std::bad_alloc&) {
        next_.reset(); // drawn when asked for, if it fits then
        return false;
    }
    return true;
}

ChildReply ReaderSession::answer(const QByteArray& request, bool& quit)
{
    protocol::MessageReader in(request);
    quint8 op = 0;
    if (!in.u8(op))
        return {errorReply(errors::invalidArgument()), {}};
    qint32 page = 0, shape = 0, inlineIndex = 0;
    switch (Op(op)) {
    case Op::Open: {
        QString path;
        if (!in.path(path))
            return {errorReply(errors::invalidArgument()), {}};
        path_ = path;
        details_ = 0;
        // A document starts clean: nothing the one before left is its own.
        (void)libraryMessages().take();
        if (!in.atEnd() && !in.u8(details_))
            return {errorReply(errors::invalidArgument()), {}};
        if (!missingFormats_.isEmpty())
            return {errorReply(incompleteReader(path)), {}};
        if (beforeOpen)
            beforeOpen(path);
        auto read = readDocument(path);
        if (!read)
            return {errorReply(read.error()), {}};
        document_ = std::move(read).value();
        // Asked for, the scratch area is one more page after the last.
        if ((details_ & open_detail::scratchArea) && !document_->scratchArea.isEmpty())
            document_->pages.append(PageModel{document_->scratchArea, std::nullopt});
        drawnPictures_.clear();
        storedDigests_.clear();
        drawnPictures_.expectPlacementsOf(*document_);
        ahead_.clear();
        aheadBytes_ = 0;
        next_ = placeAfter({1, 0, 0}); // the first picture of the document
        // The document's outline comes with the answer, so that counting
        // pages and shapes and asking about text needs no further trip.
        MessageWriter answer;
        outlineOf(*document_, path_).write(answer);
        return {okReply(answer), {}};
    }
    case Op::CopyShape: {
        if (!in.i32(page) || !in.i32(shape))
            return {errorReply(errors::invalidArgument()), {}};
        const ShapeModel* s = shapeAt(page, shape);
        if (!s)
            return {errorReply(errors::subscriptOutOfRange()), {}};
        if (!s->picture)
            return {okReply(MessageWriter().noPicture()), {}}; // a text box's text is no picture
        return pictureAt({page, shape, 0}, *s->picture);
    }
    case Op::CopyInline: {
        if (!in.i32(page) || !in.i32(shape) || !in.i32(inlineIndex))
            return {errorReply(errors::invalidArgument()), {}};
        const ShapeModel* s = shapeAt(page, shape);
        if (!s || inlineIndex < 1 || inlineIndex > s->inlinePictures.size())
            return {errorReply(errors::subscriptOutOfRange()), {}};
        return pictureAt({page, shape, inlineIndex}, s->inlinePictures.at(inlineIndex - 1));
    }
    case Op::Salvage: {
        QString path;
        if (!in.path(path) || !in.u8(details_))
            return {errorReply(errors::invalidArgument()), {}};
        if (!missingFormats_.isEmpty())
            return {errorReply(incompleteReader(path)), {}};
        path_ = path;
        auto found = salvageDocument(path);
        if (!found)
            return {errorReply(found.error()), {}};
        salvaged_.clear();
        drawnPictures_.clear();
        storedDigests_.clear();
        for (PictureData& picture : found.value())
            if (salvagedWhole(picture)) {
                picture.role = PictureRole::Recovered;
                salvaged_.append(std::move(picture));
            }
        return {okReply(MessageWriter().i32(qint32(salvaged_.size()))), {}};
    }
    case Op::CopySalvaged: {
        qint32 index = 0;
        if (!in.i32(index))
            return {errorReply(errors::invalidArgument()), {}};
        if (index < 1 || index > salvaged_.size())
            return {errorReply(errors::subscriptOutOfRange()), {}};
        return pictureReply(salvaged_.at(index - 1));
    }
    case Op::Quit:
        // Unanswered: the program knows from the outline all closing could tell.
        quit = true;
        (void)libraryMessages().take(); // what the document left goes with it
        storedDigests_.clear();
        return {};
    }
    return {errorReply(errors::invalidArgument()), {}};
}

} // namespace glintmark::reader
