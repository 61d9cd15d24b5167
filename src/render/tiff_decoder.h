#pragma once
// TIFF pictures decoded by the reader itself, so that every build reads them
// the same way whether or not its Qt has a TIFF plugin (the Windows build's
// has none): baseline TIFF and the common extensions: bilevel, grey, palette,
// RGB and CMYK; 1 to 16 bits a sample; strips or tiles, chunky or planar;
// uncompressed, LZW, PackBits or Deflate, with or without the horizontal
// predictor; alpha as an extra sample.

#include <QImage>
#include <QString>

namespace glintmark::reader {

struct TiffDecoding {
    enum class Outcome {
        Decoded,
        Unsupported, // a variant this decoder does not know (JPEG inside TIFF...): another may try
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

} // namespace glintmark::reader
