#include "tiff_compression.h"

#include <QtEndian>
#include <array>
#include <limits>
#include <zlib.h>

namespace glintmark::reader::tiff {

namespace {

constexpr int clearCode = 256;
constexpr int endCode = 257;
constexpr int firstFreeCode = 258;
constexpr int maxCodeWidth = 12;

// Reads codes most significant bit first.
class CodeReader {
public:
    explicit CodeReader(const QByteArray& data) : data_(data) { }
    // The next code of `width` bits, or -1 at the end of the data.
    int next(int width)
    {
        while (bitsHeld_ < width) {
            if (at_ >= data_.size())
                return -1;
            held_ = (held_ << 8) | quint8(data_.at(at_++));
            bitsHeld_ += 8;
        }
        bitsHeld_ -= width;
        return int((held_ >> bitsHeld_) & ((1u << width) - 1));
    }

private:
    const QByteArray& data_;
    qsizetype at_ = 0;
    quint32 held_ = 0;
    int bitsHeld_ = 0;
};

} // namespace

std::optional<QByteArray> expandLzw(const QByteArray& data, qsizetype expected)
{
    // The old-style variant starts with a clear code written least significant bit first.
    if (data.size() >= 2 && data.at(0) == 0 && (quint8(data.at(1)) & 1))
        return std::nullopt;
    // Every string in the table was written out whole once: an entry is where
    // it lies in the output and how long it is.
    struct Entry {
        qsizetype at = 0;
        qsizetype length = 0;
    };
    std::array<Entry, 1 << maxCodeWidth> table{};
    QByteArray out;
    out.reserve(expected);
    CodeReader codes(data);
    int width = 9;
    int nextCode = firstFreeCode;
    Entry previous{-1, 0};
    auto emitEntry = [&out, expected](const Entry& e, char last, bool withLast) -> Entry {
        const Entry written{out.size(), e.length + (withLast ? 1 : 0)};
        for (qsizetype i = 0; i < e.length && out.size() < expected; ++i)
            out.append(out.at(e.at + i)); // byte by byte: a string may repeat what it is writing
        if (withLast && out.size() < expected)
            out.append(last);
        return written;
    };
    while (out.size() < expected) {
        const int code = codes.next(width);
        if (code < 0 || code == endCode)
            break;
        if (code == clearCode) {
            width = 9;
            nextCode = firstFreeCode;
            previous = {-1, 0};
            continue;
        }
        Entry written;
        if (code < clearCode) {
            written = {out.size(), 1};
            out.append(char(code));
        } else if (code < nextCode && table[size_t(code)].length > 0) {
            written = emitEntry(table[size_t(code)], 0, false);
        } else if (code == nextCode && previous.at >= 0) {
            // The string being defined: the previous one and its own first byte.
            written = emitEntry(previous, out.at(previous.at), true);
        } else {
            break; // a code not yet defined: the data is damaged
        }
        if (previous.at >= 0 && nextCode < (1 << maxCodeWidth)) {
            table[size_t(nextCode++)] = {previous.at, previous.length + 1};
            if (nextCode >= (1 << width) - 1 && width < maxCodeWidth)
                ++width;
        }
        previous = written;
    }
    return out;
}

QByteArray expandPackBits(const QByteArray& data, qsizetype expected)
{
    QByteArray out;
    out.reserve(expected);
    for (qsizetype at = 0; at < data.size() && out.size() < expected;) {
        const int n = qint8(data.at(at++));
        if (n >= 0) {
            const qsizetype count = std::min<qsizetype>({n + 1, data.size() - at, expected - out.size()});
            out.append(data.constData() + at, count);
            at += n + 1;
        } else if (n != -128 && at < data.size()) {
            out.append(std::min<qsizetype>(1 - n, expected - out.size()), data.at(at++));
        }
    }
    return out;
}

std::optional<QByteArray> expandDeflate(const QByteArray& data, qsizetype expected)
{
    // Inflated only as far as the picture needs: a strip whose data would
    // inflate to far more (a gigabyte for a 200 × 200 picture) costs no more
    // than the picture's own bytes.
    QByteArray out(expected, Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(std::min<qsizetype>(data.size(), std::numeric_limits<uInt>::max()));
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(expected);
    int result = Z_OK;
    while (z.avail_out > 0 && (result = inflate(&z, Z_NO_FLUSH)) == Z_OK) { }
    const qsizetype produced = expected - qsizetype(z.avail_out);
    inflateEnd(&z);
    // A strip cut short gives what it holds, as before; data that is no
    // Deflate stream at all gives nothing.
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR && produced == 0)
        return std::nullopt;
    if (produced == 0 && expected > 0)
        return std::nullopt;
    out.truncate(produced);
    return out;
}

} // namespace glintmark::reader::tiff
