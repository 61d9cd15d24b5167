#pragma once
// The messages between the program and its reader child: length-prefixed
// frames on pipes, little-endian integers, UTF-8 texts, raw 32-bit pixels.

#include "picture/picture.h"
#include "platform/run_error.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace glintmark::reader::protocol {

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

// Open's answer: the page count, then each page's shape count and, for each
// shape, these flags and its count of inline pictures.
namespace outline_flag {
constexpr quint8 picture = 1;
constexpr quint8 textFrame = 2;
} // namespace outline_flag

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
// status 2 (a picture: no other answer starts so), the kind (opaque: QImage's RGB32; with transparency: ARGB32),
// width, height and the length of the picture's origin, then the origin.
// The pixels follow as they are in memory, row after row.
constexpr quint8 pictureStatus = 2;
constexpr quint8 opaquePixelsKind = 4;
constexpr quint8 transparentPixelsKind = 5;
constexpr quint8 storedOnlyKind = 6; // no pixels follow; width and height are the stored picture's
// The same pixels, in a sealed shared memory file (Linux memfd) passed with
// the frame's first byte instead of following it.
constexpr quint8 opaqueSharedKind = 8;
constexpr quint8 transparentSharedKind = 9;
// A picture header for pixels that travel in shared memory instead: the
// frame no longer counts them, and the kind says where they are.
QByteArray withPixelsShared(QByteArray pictureHeader, qint64 pixelBytes);
constexpr qsizetype pictureHeaderBytes = 18; // with the frame length
QByteArray pictureReplyHeader(int width, int height, bool transparent, const PictureOrigin& origin);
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

} // namespace glintmark::reader::protocol
