#pragma once
// The compressions a TIFF picture's strips and tiles come in: LZW, PackBits
// and Deflate. Each gives at most `expected` bytes; fewer when the data ends
// early (the caller decides whether that is damage).

#include <QByteArray>
#include <optional>

namespace glintmark::reader::tiff {

// TIFF's LZW (most significant bit first, codes of 9 to 12 bits, the width
// growing one code early); nothing for the old-style variant, which no
// reader of the last thirty years writes.
std::optional<QByteArray> expandLzw(const QByteArray& data, qsizetype expected);
// Apple's PackBits run lengths.
QByteArray expandPackBits(const QByteArray& data, qsizetype expected);
// zlib's Deflate; nothing when the stream is damaged.
std::optional<QByteArray> expandDeflate(const QByteArray& data, qsizetype expected);

} // namespace glintmark::reader::tiff
