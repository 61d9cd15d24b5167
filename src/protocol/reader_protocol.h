#pragma once
// The messages between the program and its reader child: length-prefixed
// frames on pipes, little-endian integers, UTF-8 texts, raw 32-bit pixels.

#include "picture/picture.h"
#include "platform/run_error.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace glintmark::protocol {

enum class Op : quint8 {
    // The path, then what pictures bring besides pixels (open_detail bits);
    // the answer is the document's outline, from which the program answers
    // page, shape, text-frame and inline-count questions itself.
    Open = 1,
    CopyShape,
    CopyInline,
    Quit,
    Salvage,      // the path: how many pictures lie whole in a document that cannot be read
    CopySalvaged, // one of them, 1-based
};

namespace open_detail {
constexpr quint8 storedFile = 1;   // each picture's stored file
constexpr quint8 storedDigest = 2; // the SHA-256 of its stored bytes
// Only the stored file, without pixels, for a stored JPEG or PNG that checks
// out whole: writing pictures as stored needs no decoding.
constexpr quint8 storedFileOnly = 4;
// Draw pictures ahead of the walk, from the first, while nothing is asked
// (a document opened ahead of its turn); without it, one picture ahead.
constexpr quint8 drawAhead = 8;
// The shapes left in the scratch area, off every page, as one more page after the last.
constexpr quint8 scratchArea = 16;
} // namespace open_detail

constexpr quint32 maxRequestBytes = 1 << 16;
// A reply holds at most one picture within the limits and its stored file,
// or a text box's text.
constexpr quint64 maxReplyBytes(qint64 maxPixels)
{
    return quint64(maxPixels) * 8 + (quint64(8) << 20);
}

class MessageWriter {
public:
    MessageWriter& u8(quint8 v);
    MessageWriter& i32(qint32 v);
    MessageWriter& text(const QString& v);
    // A file's path, as its own bytes (a name need not be UTF-8).
    MessageWriter& path(const QString& v);
    MessageWriter& bytes(const QByteArray& v);
    // A copy that gives no picture (a text box, an empty shape).
    MessageWriter& noPicture();
    MessageWriter& origin(const PictureOrigin& v);
    // The message with its length in front.
    QByteArray framed() const;
    const QByteArray& payload() const { return data_; }

private:
    QByteArray data_;
};

class MessageReader {
public:
    explicit MessageReader(const QByteArray& payload) : data_(payload) { }
    bool u8(quint8& v);
    bool i32(qint32& v);
    bool text(QString& v);
    bool path(QString& v);
    bool bytes(QByteArray& v);
    bool noPicture();
    bool origin(PictureOrigin& v);
    bool atEnd() const { return pos_ == data_.size(); }

private:
    bool take(qsizetype n, const char*& out);
    const QByteArray& data_;
    qsizetype pos_ = 0;
};

// Pictures travel as 32-bit pixels after a small header: the frame length,
// status 2 (a picture: no other answer starts so), the kind, width, height
// and the length of the picture's origin; then the origin. The pixels follow
// as they are in memory, row after row.
struct PictureHeader {
    static constexpr quint8 status = 2;
    static constexpr qsizetype bytes = 18; // with the frame length
    enum class Kind : quint8 {
        Opaque = 4,      // QImage's RGB32
        Transparent = 5, // ARGB32
        StoredOnly = 6,  // no pixels follow; width and height are the stored picture's
        // The same pixels, in a sealed shared memory file (Linux memfd)
        // passed with the frame's first byte instead of following it.
        OpaqueShared = 8,
        TransparentShared = 9,
    };
    quint32 frameLength = 0; // what follows the length: the rest of the header, the origin, the pixels
    Kind kind = Kind::Opaque;
    qint32 width = 0;
    qint32 height = 0;
    qint32 originBytes = 0;

    bool storedOnly() const { return kind == Kind::StoredOnly; }
    bool shared() const { return kind == Kind::OpaqueShared || kind == Kind::TransparentShared; }
    bool transparent() const { return kind == Kind::Transparent || kind == Kind::TransparentShared; }
    // The pixels that follow the origin in the frame.
    qint64 pixelBytesFollowing() const { return storedOnly() || shared() ? 0 : qint64(width) * height * 4; }
    // Whether the frame's length is that of this header, its origin and its pixels.
    bool consistent() const
    {
        return originBytes >= 0 && bytes - 4 + qint64(originBytes) + pixelBytesFollowing() == qint64(frameLength);
    }

    QByteArray write() const;
    // The header at the start of `data`: none when fewer than `bytes` are
    // there, or they are not a picture's.
    static std::optional<PictureHeader> read(const QByteArray& data);
    bool operator==(const PictureHeader&) const = default;
};
// A picture's header and origin, its pixels to follow.
QByteArray pictureReplyHeader(int width, int height, bool transparent, const PictureOrigin& origin);
// The same header for pixels that travel in shared memory instead: the
// frame no longer counts them, and the kind says where they are.
QByteArray withPixelsShared(const QByteArray& pictureHeader);
// A picture that travels as its stored file only.
QByteArray storedPictureReply(QSize size, const PictureOrigin& origin);

// A reply: ok with a payload, or an error.
QByteArray okReply(const MessageWriter& body);
QByteArray errorReply(const RunError& error);
// An error after which the reader ends (it ran out of memory): the program
// asks it nothing more. Any other error is one answer's, and the reader
// goes on (a picture too large to draw is one picture lost, not the document).
QByteArray lastErrorReply(const RunError& error);
// A picture that could not be drawn: the error, then what is known of the
// picture (its origin without its stored bytes, and its stored size).
QByteArray lostPictureReply(const RunError& error, const PictureOrigin& origin);
// The picture an error reply tells of, when it tells of one.
std::optional<PictureOrigin> lostPictureIn(MessageReader& afterError);
constexpr quint8 errorStatus = 1;
constexpr quint8 lastErrorStatus = 3;

} // namespace glintmark::protocol
