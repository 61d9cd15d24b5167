#pragma once
// TIFF pictures decoded with libtiff, which every build links (the Windows
// build's Qt has no TIFF plugin): whatever libtiff turns into RGBA — bilevel,
// grey, palette, RGB, CMYK, YCbCr; strips or tiles, chunky or planar; LZW,
// PackBits, Deflate, JPEG and the rest of its codecs; alpha as an extra
// sample. Its messages stay with the picture, in the reason.

#include <QImage>
#include <QString>

namespace glintmark::render {

struct TiffDecoding {
    enum class Outcome {
        Decoded,
        Unsupported, // not a TIFF, or a variant libtiff cannot turn into pixels: another may try
        Damaged,
        TooLarge,
    };
    Outcome outcome = Outcome::Damaged;
    QImage image; // RGB32, or ARGB32 with an alpha sample
    QString why;  // for Unsupported and Damaged, in a few plain words
    QSize size;   // for TooLarge
};

// Decodes the first image of a TIFF file; pictures of more than maxSide on a
// side or maxPixels in all are refused before any memory is taken for them.
TiffDecoding decodeTiff(const QByteArray& bytes, int maxSide, qint64 maxPixels);

} // namespace glintmark::render
