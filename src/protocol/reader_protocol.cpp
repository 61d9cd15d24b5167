#include "reader_protocol.h"

#include "platform/native_path.h"

#include <cstring>

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace glintmark::protocol {

MessageWriter& MessageWriter::u8(quint8 v)
{
    data_.append(char(v));
    return *this;
}

MessageWriter& MessageWriter::i32(qint32 v)
{
    const qint32 le = qToLittleEndian(v);
    data_.append(reinterpret_cast<const char*>(&le), 4);
    return *this;
}

MessageWriter& MessageWriter::bytes(const QByteArray& v)
{
    // The length goes first, as the reader needs it to find the end: three bytes cross as seven,
    // an empty array as four zero bytes.
    i32(qint32(v.size()));
    data_.append(v);
    return *this;
}

MessageWriter& MessageWriter::text(const QString& v)
{
#ifdef Q_OS_WIN
    return bytes(v.toUtf8());
#else
    // A text may hold a name that is not UTF-8 (a reason naming the
    // document): its bytes cross as they are, and come back as they went.
    return bytes(nativePath(v));
#endif
}

MessageWriter& MessageWriter::path(const QString& v)
{
#ifdef Q_OS_WIN
    return text(v); // names are UTF-16 there: UTF-8 carries them whole
#else
    return bytes(nativePath(v));
#endif
}

MessageWriter& MessageWriter::noPicture()
{
    return u8(0); // pictures travel as pixels after a picture reply's header
}

namespace {

// Geometry travels in hundredths of a point, crops in 1/65536ths.
qint32 fixed(double v, double scale)
{
    // The clamp keeps huge values within qint32 before the cast. 72.5 points at scale 100 become
    // 7250, and a crop of 0.25 at scale 65536 becomes 16384.
    return qint32(std::clamp(std::round(v * scale), -2.0e9, 2.0e9));
}

} // namespace

MessageWriter& MessageWriter::origin(const PictureOrigin& v)
{
    text(v.storedFormat).text(v.originalExtension).bytes(v.original).bytes(v.storedDigest).text(v.look).text(v.role);
    const QRectF& r = v.pagePoints;
    i32(fixed(r.x(), 100)).i32(fixed(r.y(), 100)).i32(fixed(r.width(), 100)).i32(fixed(r.height(), 100));
    i32(fixed(v.crop.left(), 65536))
        .i32(fixed(v.crop.top(), 65536))
        .i32(fixed(v.crop.right(), 65536))
        .i32(fixed(v.crop.bottom(), 65536));
    return text(v.insertedName)
        .u8(quint8((v.insertedFromWeb ? 1 : 0) | (v.linked ? 2 : 0) | (v.scratchArea ? 4 : 0)))
        .text(v.altText)
        .text(v.shapeName)
        .text(v.linkedFile)
        .u8(v.backdrop ? 1 : 0)
        .i32(qint32(v.backdrop.value_or(0)));
}

QByteArray MessageWriter::framed() const
{
    QByteArray out;
    const quint32 le = qToLittleEndian(quint32(data_.size()));
    out.append(reinterpret_cast<const char*>(&le), 4);
    out.append(data_);
    return out;
}

// Hands out a pointer into data_, not a copy. A negative n, as a bad length field can give, or
// more than what is left returns false and leaves the position alone; comparing with the rest
// instead of adding n to pos_ cannot overflow. The payload is held by reference, so it must
// outlive the reader.
bool MessageReader::take(qsizetype n, const char*& out)
{
    if (n < 0 || data_.size() - pos_ < n)
        return false;
    out = data_.constData() + pos_;
    pos_ += n;
    return true;
}

bool MessageReader::u8(quint8& v)
{
    const char* p = nullptr;
    if (!take(1, p))
        return false;
    v = quint8(*p);
    return true;
}

bool MessageReader::i32(qint32& v)
{
    const char* p = nullptr;
    if (!take(4, p))
        return false;
    v = qFromLittleEndian<qint32>(p);
    return true;
}

bool MessageReader::path(QString& v)
{
#ifdef Q_OS_WIN
    return text(v);
#else
    qint32 n = 0;
    const char* p = nullptr;
    if (!i32(n) || !take(n, p))
        return false;
    v = pathFromNative(QByteArray(p, n));
    return true;
#endif
}

// When the length reads well but the text is cut short, the position stays after the length, so a
// message cannot be read further after a false.
bool MessageReader::text(QString& v)
{
    qint32 n = 0;
    const char* p = nullptr;
    if (!i32(n) || !take(n, p))
        return false;
#ifdef Q_OS_WIN
    v = QString::fromUtf8(p, n);
#else
    v = pathFromNative(QByteArray(p, n));
#endif
    return true;
}

bool MessageReader::bytes(QByteArray& v)
{
    qint32 n = 0;
    const char* p = nullptr;
    if (!i32(n) || !take(n, p))
        return false;
    v = QByteArray(p, n);
    return true;
}

bool MessageReader::origin(PictureOrigin& v)
{
    qint32 g[8] = {};
    if (!text(v.storedFormat) || !text(v.originalExtension) || !bytes(v.original) || !bytes(v.storedDigest)
        || !text(v.look) || !text(v.role))
        return false;
    for (qint32& value : g)
        if (!i32(value))
            return false;
    v.pagePoints = QRectF(g[0] / 100.0, g[1] / 100.0, g[2] / 100.0, g[3] / 100.0);
    v.crop = QMarginsF(g[4] / 65536.0, g[5] / 65536.0, g[6] / 65536.0, g[7] / 65536.0);
    quint8 naming = 0;
    if (!text(v.insertedName) || !u8(naming) || !text(v.altText) || !text(v.shapeName) || !text(v.linkedFile))
        return false;
    v.insertedFromWeb = naming & 1;
    v.linked = naming & 2;
    v.scratchArea = naming & 4;
    quint8 hasBackdrop = 0;
    qint32 backdrop = 0;
    if (!u8(hasBackdrop) || !i32(backdrop))
        return false;
    v.backdrop = hasBackdrop ? std::optional<quint32>(quint32(backdrop)) : std::nullopt;
    return true;
}

bool MessageReader::noPicture()
{
    quint8 kind = 0;
    return u8(kind) && kind == 0 && atEnd();
}

QByteArray okReply(const MessageWriter& body)
{
    QByteArray out;
    out.reserve(5 + body.payload().size());
    // The length counts the status byte too: a 10-byte payload gives 11, and 15 bytes in all.
    const quint32 le = qToLittleEndian(quint32(1 + body.payload().size()));
    out.append(reinterpret_cast<const char*>(&le), 4);
    out.append(char(0));
    out.append(body.payload());
    return out;
}

QByteArray PictureHeader::write() const
{
    MessageWriter out;
    out.u8(status).u8(quint8(kind)).i32(width).i32(height).i32(originBytes);
    QByteArray header;
    const quint32 le = qToLittleEndian(frameLength);
    header.append(reinterpret_cast<const char*>(&le), 4);
    header.append(out.payload());
    return header;
}

std::optional<PictureHeader> PictureHeader::read(const QByteArray& data)
{
    if (data.size() < bytes || quint8(data.at(4)) != status)
        return std::nullopt;
    PictureHeader header;
    header.frameLength = qFromLittleEndian<quint32>(data.constData());
    const quint8 kind = quint8(data.at(5));
    for (const Kind known :
         {Kind::Opaque, Kind::Transparent, Kind::StoredOnly, Kind::OpaqueShared, Kind::TransparentShared})
        if (kind == quint8(known)) {
            header.kind = known;
            header.width = qFromLittleEndian<qint32>(data.constData() + 6);
            header.height = qFromLittleEndian<qint32>(data.constData() + 10);
            header.originBytes = qFromLittleEndian<qint32>(data.constData() + 14);
            return header;
        }
    return std::nullopt;
}

namespace {

// A header with the picture's origin after it.
QByteArray withOrigin(PictureHeader header, const PictureOrigin& origin)
{
    MessageWriter details;
    details.origin(origin);
    header.originBytes = qint32(details.payload().size());
    header.frameLength = quint32(quint64(PictureHeader::bytes - 4) + quint64(header.originBytes)
                                 + quint64(header.pixelBytesFollowing()));
    return header.write() + details.payload();
}

} // namespace

QByteArray pictureReplyHeader(int width, int height, bool transparent, const PictureOrigin& origin)
{
    PictureHeader header;
    header.kind = transparent ? PictureHeader::Kind::Transparent : PictureHeader::Kind::Opaque;
    header.width = width;
    header.height = height;
    return withOrigin(header, origin);
}

QByteArray withPixelsShared(const QByteArray& pictureHeader)
{
    std::optional<PictureHeader> header = PictureHeader::read(pictureHeader);
    if (!header)
        return pictureHeader;
    header->frameLength -= quint32(header->pixelBytesFollowing());
    header->kind = header->transparent() ? PictureHeader::Kind::TransparentShared : PictureHeader::Kind::OpaqueShared;
    return header->write() + pictureHeader.mid(PictureHeader::bytes);
}

QByteArray storedPictureReply(QSize size, const PictureOrigin& origin)
{
    PictureHeader header;
    header.kind = PictureHeader::Kind::StoredOnly;
    header.width = std::max(0, size.width());
    header.height = std::max(0, size.height());
    return withOrigin(header, origin);
}

QByteArray errorReply(const RunError& error)
{
    return MessageWriter().u8(errorStatus).i32(error.number).text(error.description).framed();
}

QByteArray lostPictureReply(const RunError& error, const PictureOrigin& origin)
{
    PictureOrigin told = origin;
    told.original.clear(); // its bytes are not asked for, and may be large
    return MessageWriter()
        .u8(errorStatus)
        .i32(error.number)
        .text(error.description)
        .origin(told)
        .i32(told.storedSize.width())
        .i32(told.storedSize.height())
        .framed();
}

// Call it once the status, number and description have been read. A plain errorReply ends there
// and gives nullopt; so does a message that is cut short or has bytes left over after the size.
std::optional<PictureOrigin> lostPictureIn(MessageReader& afterError)
{
    if (afterError.atEnd())
        return std::nullopt;
    PictureOrigin origin;
    qint32 width = 0, height = 0;
    if (!afterError.origin(origin) || !afterError.i32(width) || !afterError.i32(height) || !afterError.atEnd())
        return std::nullopt;
    // lostPictureReply sends the size unclamped, so an unset one arrives as -1 by -1 and is left
    // out.
    if (width > 0 && height > 0)
        origin.storedSize = QSize(width, height);
    return origin;
}

QByteArray lastErrorReply(const RunError& error)
{
    return MessageWriter().u8(lastErrorStatus).i32(error.number).text(error.description).framed();
}

} // namespace glintmark::protocol
