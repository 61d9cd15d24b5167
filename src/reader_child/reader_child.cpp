#include "reader_child.h"

#include "document/document_reader.h"
#include "format/salvage.h"
#include "protocol/reader_protocol.h"
#include "render/original_file.h"
#include "render/picture_decoder.h"
#include "render/wmf_player.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QImageReader>
#include <QtEndian>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <new>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#include <unistd.h>

namespace glintmark::reader {

using namespace protocol;

namespace {

RunError noDocument()
{
    return errors::objectNotSet();
}

// Qt's font and SVG machinery wants a GUI application; start it only when a
// picture is first decoded, so opening a document stays quick.
void ensureGuiApplication()
{
    static std::unique_ptr<QGuiApplication> app;
    if (app || QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "glintmark-reader";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

const ShapeModel* ReaderSession::shapeAt(qint32 page, qint32 shape) const
{
    if (!document_ || page < 1 || page > document_->pages.size())
        return nullptr;
    const auto& shapes = document_->pages.at(page - 1).shapes;
    if (shape < 1 || shape > shapes.size())
        return nullptr;
    return &shapes.at(shape - 1);
}

// Decoded, over white (a copied picture has no transparency), as opaque
// 32-bit pixels.
// Whether AddressSanitizer is built in (GCC says so one way, clang another).
#if defined(__SANITIZE_ADDRESS__)
#define GLINTMARK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLINTMARK_UNDER_ASAN 1
#endif
#endif
#ifndef GLINTMARK_UNDER_ASAN
#define GLINTMARK_UNDER_ASAN 0
#endif

namespace {

// What libraries (libpng, libjpeg, libmspub) write on the standard error
// stream goes to a file of the child's own instead of the terminal; when a
// picture fails, their words become part of its reason.
class LibraryMessages {
public:
    void capture()
    {
        // Under the sanitizers their reports must reach the terminal.
#if !defined(Q_OS_WIN) && !GLINTMARK_UNDER_ASAN
        std::FILE* file = std::tmpfile();
        if (!file)
            return;
        std::fflush(stderr);
        original_ = ::dup(STDERR_FILENO);
        if (::dup2(::fileno(file), STDERR_FILENO) < 0)
            return;
        file_ = file;
#endif
    }
    // What was written since the last time (its last lines), on one line.
    QString take()
    {
#ifndef Q_OS_WIN
        if (!file_)
            return {};
        std::fflush(stderr);
        const off_t end = ::lseek(::fileno(file_), 0, SEEK_END);
        const off_t from = std::max<off_t>(read_, end - maxKept);
        read_ = std::max<off_t>(read_, end);
        if (end <= from)
            return {};
        QByteArray text(qsizetype(end - from), '\0');
        const ssize_t got = ::pread(::fileno(file_), text.data(), size_t(text.size()), from);
        if (got <= 0)
            return {};
        text.truncate(qsizetype(got));
        return QString::fromLocal8Bit(text).simplified();
#else
        return {};
#endif
    }
    // Where a message that must be seen (the child's own fatal error) goes.
    int originalStream() const
    {
        return original_ >= 0 ? original_ : STDERR_FILENO;
    }

private:
    static constexpr off_t maxKept = 400;
    std::FILE* file_ = nullptr;
    int original_ = -1;
    off_t read_ = 0;
};

LibraryMessages libraryMessages;

} // namespace

namespace {

// When a picture's stored file can be written without decoding it: the
// stored bytes check out by their own structure (a JPEG from start to end
// marker, a PNG's chunks, a bitmap's or metafile's header). The stored
// picture's pixel size, empty for a metafile; nothing when it must be decoded.
std::optional<QSize> storedFileCheck(const PictureData& picture)
{
    if (!originalFile(picture))
        return std::nullopt;
    switch (picture.kind) {
    case PictureKind::Wmf:
        if (inspectWmf(picture.bytes).valid)
            return QSize();
        return std::nullopt;
    case PictureKind::Emf:
        if (picture.bytes.size() >= 88 && picture.bytes.mid(40, 4) == " EMF")
            return QSize();
        return std::nullopt;
    case PictureKind::Jpeg:
    case PictureKind::Png:
        if (!storedPictureIsWhole(picture))
            return std::nullopt;
        break;
    case PictureKind::Dib:
    case PictureKind::Bmp:
    case PictureKind::Gif:
    case PictureKind::Tiff: break;
    default: return std::nullopt;
    }
    QBuffer buffer;
    const QByteArray file = picture.kind == PictureKind::Dib ? originalFile(picture)->bytes : picture.bytes;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

} // namespace

ChildReply ReaderSession::pictureReply(const PictureData& picture)
{
    // Written as stored: a picture whose stored file checks out needs no decoding.
    if (details_ & open_detail::storedFileOnly)
        if (const auto size = storedFileCheck(picture))
            return {storedPictureReply(*size, originOf(picture)), {}};
    // Drawing metafiles needs fonts, which need the GUI application; bitmaps do not.
    if (picture.kind == PictureKind::Wmf || picture.kind == PictureKind::Emf || picture.kind == PictureKind::Pict
        || picture.kind == PictureKind::BorderArt)
        ensureGuiApplication();
    auto image = decodePicture(picture, limits_);
    if (!image) {
        RunError e = image.error();
        e.description = QStringLiteral("In \"%1\": %2").arg(path_, e.description);
        if (const QString said = libraryMessages.take(); !said.isEmpty())
            e.description += QStringLiteral(" (%1)").arg(said);
        return {errorReply(e), {}};
    }
    QImage pixels = std::move(image).value();
    // Transparency travels as it is: the writer lays it on white where the
    // file format has none.
    const bool transparent = pixels.hasAlphaChannel();
    pixels.convertTo(transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (pixels.isNull())
        return {errorReply({error_number::outOfMemory,
                            QStringLiteral("Out of memory: a picture in \"%1\" is too large").arg(path_)}),
                {}};
    return {pictureReplyHeader(pixels.width(), pixels.height(), transparent, originOf(picture)), pixels};
}

namespace {

const char* roleName(PictureRole role)
{
    switch (role) {
    case PictureRole::Frame: return "picture frame";
    case PictureRole::EmbeddedObject: return "embedded object";
    case PictureRole::Fill: return "picture fill";
    case PictureRole::PageBackground: return "page background";
    case PictureRole::Border: return "border";
    case PictureRole::Recovered: return "recovered";
    }
    return "picture frame";
}

// How the frame draws its picture, as text: two placements that draw the
// same stored picture the same way give the same text.
QString lookOf(const PictureData& picture)
{
    const PictureAppearance& a = picture.appearance;
    const QMarginsF& c = picture.crop;
    QString look = QStringLiteral("%1x%2").arg(picture.frameInches.width()).arg(picture.frameInches.height());
    if (!c.isNull())
        look += QStringLiteral(" crop %1 %2 %3 %4").arg(c.left()).arg(c.top()).arg(c.right()).arg(c.bottom());
    if (a.changesPixels())
        look += QStringLiteral(" look %1 %2 %3 %4 %5 %6 %7 %8")
                    .arg(a.recolor ? qint64(*a.recolor) : -1)
                    .arg(a.transparentColor ? qint64(*a.transparentColor) : -1)
                    .arg(a.brightness)
                    .arg(a.contrast)
                    .arg(int(a.greyscale) | int(a.blackAndWhite) << 1)
                    .arg(int(a.flipHorizontal))
                    .arg(int(a.flipVertical))
                    .arg(a.rotationDegrees);
    return look;
}

} // namespace

PictureOrigin ReaderSession::originOf(const PictureData& picture) const
{
    PictureOrigin origin;
    origin.storedFormat = QString::fromLatin1(kindName(picture.kind));
    origin.role = QString::fromLatin1(roleName(picture.role));
    origin.look = lookOf(picture);
    origin.crop = picture.crop;
    constexpr double pointsPerInch = 72;
    const QRectF& r = picture.pageInches;
    origin.pagePoints
        = QRectF(r.x() * pointsPerInch, r.y() * pointsPerInch, r.width() * pointsPerInch, r.height() * pointsPerInch);
    if (const auto file = originalFile(picture)) {
        origin.originalExtension = file->extension;
        if (details_ & open_detail::storedFile)
            origin.original = file->bytes;
    }
    if (details_ & open_detail::storedDigest)
        origin.storedDigest = QCryptographicHash::hash(picture.bytes, QCryptographicHash::Sha256);
    return origin;
}

ChildReply ReaderSession::pictureAt(const PicturePlace& place, const PictureData& picture)
{
    if (prepared_ && prepared_->first == place) {
        ChildReply ready = std::move(prepared_->second);
        prepared_.reset();
        return ready;
    }
    prepared_.reset(); // the walk went elsewhere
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

void ReaderSession::prepareNext()
{
    if (!next_ || prepared_)
        return;
    const PicturePlace place = *next_;
    next_.reset();
    const ShapeModel* s = shapeAt(place.page, place.shape);
    if (!s)
        return;
    const PictureData* picture = place.inlineIndex == 0 ? (s->picture ? &*s->picture : nullptr)
        : place.inlineIndex <= s->inlinePictures.size() ? &s->inlinePictures.at(place.inlineIndex - 1)
                                                        : nullptr;
    if (!picture)
        return;
    try {
        prepared_.emplace(place, pictureReply(*picture));
    } catch (const std::bad_alloc&) {
        prepared_.reset(); // drawn when asked for, if it fits then
    }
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
        if (!in.text(path))
            return {errorReply(errors::invalidArgument()), {}};
        path_ = path;
        details_ = 0;
        if (!in.atEnd() && !in.u8(details_))
            return {errorReply(errors::invalidArgument()), {}};
        auto read = readDocument(path);
        if (!read)
            return {errorReply(read.error()), {}};
        document_ = std::move(read).value();
        next_.reset();
        prepared_.reset();
        // The document's outline comes with the answer, so that counting
        // pages and shapes and asking about text needs no further trip.
        MessageWriter outline;
        outline.i32(qint32(document_->pages.size()));
        for (const PageModel& page : document_->pages) {
            outline.i32(qint32(page.shapes.size()));
            for (const ShapeModel& shape : page.shapes)
                outline
                    .u8(quint8((shape.picture ? outline_flag::picture : 0)
                               | (shape.hasTextFrame ? outline_flag::textFrame : 0)))
                    .i32(qint32(shape.inlinePictures.size()));
        }
        return {okReply(outline), {}};
    }
    case Op::PageCount:
        if (!document_)
            return {errorReply(noDocument()), {}};
        return {okReply(MessageWriter().i32(qint32(document_->pages.size()))), {}};
    case Op::ShapeCount:
        if (!in.i32(page) || !document_)
            return {errorReply(noDocument()), {}};
        if (page < 1 || page > document_->pages.size())
            return {errorReply(errors::subscriptOutOfRange()), {}};
        return {okReply(MessageWriter().i32(qint32(document_->pages.at(page - 1).shapes.size()))), {}};
    case Op::HasTextFrame:
    case Op::TakeTextRange:
    case Op::InlineCount:
    case Op::CopyShape: {
        if (!in.i32(page) || !in.i32(shape))
            return {errorReply(errors::invalidArgument()), {}};
        const ShapeModel* s = shapeAt(page, shape);
        if (!s)
            return {errorReply(errors::subscriptOutOfRange()), {}};
        if (Op(op) == Op::HasTextFrame)
            return {okReply(MessageWriter().i32(s->hasTextFrame ? 1 : 0)), {}};
        if (Op(op) == Op::TakeTextRange)
            return {s->hasTextFrame ? okReply(MessageWriter()) : errorReply(errors::invalidPropertyValue()), {}};
        if (Op(op) == Op::InlineCount)
            return {okReply(MessageWriter().i32(qint32(s->inlinePictures.size()))), {}};
        next_ = placeAfter({page, shape, 0});
        if (!s->picture)
            return {okReply(MessageWriter().content(s->hasTextFrame ? ClipboardContent::ofText(s->text)
                                                                    : ClipboardContent())),
                    {}};
        return pictureAt({page, shape, 0}, *s->picture);
    }
    case Op::CopyInline: {
        if (!in.i32(page) || !in.i32(shape) || !in.i32(inlineIndex))
            return {errorReply(errors::invalidArgument()), {}};
        const ShapeModel* s = shapeAt(page, shape);
        if (!s || inlineIndex < 1 || inlineIndex > s->inlinePictures.size())
            return {errorReply(errors::subscriptOutOfRange()), {}};
        next_ = placeAfter({page, shape, inlineIndex});
        return pictureAt({page, shape, inlineIndex}, s->inlinePictures.at(inlineIndex - 1));
    }
    case Op::Salvage: {
        QString path;
        if (!in.text(path) || !in.u8(details_))
            return {errorReply(errors::invalidArgument()), {}};
        path_ = path;
        auto found = salvageDocument(path);
        if (!found)
            return {errorReply(found.error()), {}};
        salvaged_ = std::move(found).value();
        for (PictureData& picture : salvaged_)
            picture.role = PictureRole::Recovered;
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
        quit = true;
        // A damaged document gave what could be read; closing it says the rest is missing.
        if (document_ && !document_->damage.isEmpty())
            return {errorReply({error_number::invalidFileFormat,
                                QStringLiteral("\"%1\" is damaged: %2; %3 pictures could be read")
                                    .arg(path_, document_->damage)
                                    .arg(document_->pictureCount())}),
                    {}};
        return {okReply(MessageWriter()), {}};
    }
    return {errorReply(errors::invalidArgument()), {}};
}

namespace {

bool readExactly(int fd, char* out, size_t n)
{
    while (n > 0) {
        const ssize_t got = ::read(fd, out, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        n -= size_t(got);
    }
    return true;
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    size_t n = size_t(data.size());
    while (n > 0) {
        const ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= size_t(put);
    }
    return true;
}

qint64 argumentValue(int argc, char** argv, const char* name, qint64 fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return QByteArray(argv[i + 1]).toLongLong();
    return fallback;
}

void limitMemory(qint64 bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    Q_UNUSED(bytes); // the sanitizer's shadow memory does not fit an address-space limit
#else
    if (bytes <= 0)
        return;
    rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    setrlimit(RLIMIT_AS, &limit);
#endif
}

} // namespace

namespace {

// What every child sets up for itself before it reads a document.
void prepareChild(const ReaderLimits& limits)
{
    limitMemory(limits.memoryBytes);
    libraryMessages.capture();
#ifdef F_SETPIPE_SZ
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20); // large pictures cross in fewer pieces
#endif
}

// One document's requests on standard input, the answers on standard output.
int serveDocument(const ReaderLimits& limits)
{
    ReaderSession session(limits);
    for (bool quit = false; !quit;) {
        char lengthBytes[4];
        if (!readExactly(STDIN_FILENO, lengthBytes, 4))
            return 0; // the program went away
        const quint32 length = qFromLittleEndian<quint32>(lengthBytes);
        if (length == 0 || length > maxRequestBytes)
            return 3;
        QByteArray request(qsizetype(length), Qt::Uninitialized);
        if (!readExactly(STDIN_FILENO, request.data(), length))
            return 0;
        ChildReply reply;
        try {
            reply = session.answer(request, quit);
        } catch (const std::bad_alloc&) {
            writeAll(STDOUT_FILENO,
                     errorReply({error_number::outOfMemory,
                                 QStringLiteral("Out of memory: the document needs more than the %1 MB memory limit")
                                     .arg(limits.memoryBytes >> 20)}));
            return 4;
        }
        if (!writeAll(STDOUT_FILENO, reply.bytes))
            return 0;
        if (!reply.pixels.isNull()
            && !writeAll(STDOUT_FILENO,
                         QByteArray::fromRawData(reinterpret_cast<const char*>(reply.pixels.constBits()),
                                                 qsizetype(reply.pixels.sizeInBytes()))))
            return 0;
        // While the program writes that picture, the next one is drawn.
        pollfd waiting{STDIN_FILENO, POLLIN, 0};
        if (!quit && ::poll(&waiting, 1, 0) == 0)
            session.prepareNext();
    }
    return 0;
}

#ifdef Q_OS_LINUX
// Loads what every document needs once, so that each forked child starts
// ready: the image format plugins, and the PNG and JPEG code.
void warmUp()
{
    QImage tiny(8, 8, QImage::Format_RGB32);
    tiny.fill(Qt::gray);
    for (const char* format : {"PNG", "JPEG"}) {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        tiny.save(&buffer, format);
        buffer.seek(0);
        (void)QImageReader(&buffer, format).read();
    }
}

bool receiveExactly(int fd, char* into, size_t n)
{
    while (n > 0) {
        const ssize_t got = ::recv(fd, into, n, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        n -= size_t(got);
    }
    return true;
}

// The reader server: forks a child for each socket the program sends, and
// tells how each child ended. Ends when the program closes its socket.
int serveForks(int control, const ReaderLimits& limits)
{
    warmUp();
    // Ready: the program waits for this before it asks for children.
    if (const char ready = 'R'; ::send(control, &ready, 1, MSG_NOSIGNAL) != 1)
        return 0;
    std::map<pid_t, int> ended;
    auto reap = [&ended](pid_t which, int options) {
        int status = 0;
        for (pid_t pid; (pid = ::waitpid(which, &status, options)) > 0;) {
            ended[pid] = status;
            if (which > 0)
                break;
        }
    };
    for (;;) {
        reap(-1, WNOHANG);
        char op = 0;
        alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
        iovec part{&op, 1};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = space;
        message.msg_controllen = sizeof(space);
        const ssize_t got = ::recvmsg(control, &message, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return 0; // the program went away
        int socket = -1;
        if (cmsghdr* header = CMSG_FIRSTHDR(&message);
            header && header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS)
            std::memcpy(&socket, CMSG_DATA(header), sizeof(int));
        if (op == 'F' && socket >= 0) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(control);
                ::dup2(socket, STDIN_FILENO);
                ::dup2(socket, STDOUT_FILENO);
                ::close(socket);
                ::prctl(PR_SET_PDEATHSIG, SIGKILL); // ends with the server, which ends with the program
                prepareChild(limits);
                ::_exit(serveDocument(limits));
            }
            ::close(socket);
            const qint32 id = child;
            if (::send(control, &id, sizeof(id), MSG_NOSIGNAL) != sizeof(id))
                return 0;
        } else if (op == 'S') {
            if (socket >= 0)
                ::close(socket);
            qint32 id = 0;
            if (!receiveExactly(control, reinterpret_cast<char*>(&id), sizeof(id)))
                return 0;
            if (!ended.count(pid_t(id)))
                reap(pid_t(id), 0);
            const auto found = ended.find(pid_t(id));
            const qint32 status = found == ended.end() ? 0 : found->second;
            if (found != ended.end())
                ended.erase(found);
            if (::send(control, &status, sizeof(status), MSG_NOSIGNAL) != sizeof(status))
                return 0;
        } else if (socket >= 0) {
            ::close(socket);
        }
    }
}
#endif

} // namespace

int runReaderChild(int argc, char** argv)
{
    ReaderLimits limits;
    limits.memoryBytes = argumentValue(argc, argv, "--memory-mb", limits.memoryBytes >> 20) << 20;
    limits.maxSide = int(argumentValue(argc, argv, "--max-side", limits.maxSide));
    limits.maxPixels = argumentValue(argc, argv, "--max-pixels", limits.maxPixels);
    limits.maxVectorSide = int(argumentValue(argc, argv, "--max-vector-side", limits.maxVectorSide));
    // Qt's notes (no runtime folder, a damaged picture's details) mean nothing
    // to someone extracting pictures; what went wrong reaches them as an error.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg)
            ::dprintf(libraryMessages.originalStream(), "glintmark-reader: %s\n", qPrintable(message));
    });
#ifdef Q_OS_LINUX
    // The reader ends with the program, however the program ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 0;
    if (const qint64 control = argumentValue(argc, argv, "--fork-server", -1); control >= 0)
        return serveForks(int(control), limits);
#endif
    prepareChild(limits);
    return serveDocument(limits);
}

} // namespace glintmark::reader
