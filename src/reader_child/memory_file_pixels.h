#pragma once
// Large pictures are decoded straight into memory files of their own
// (Linux memfd), sealed once drawn, and handed to the program as those
// files: the pixels are written once, by the decoder, and never copied on
// their way. A picture placed again goes as the same file again.

#include <QImage>

namespace glintmark::reader {

// Pictures smaller than this travel in the reply itself: a memory file of
// their own costs more than their copy.
constexpr qint64 memoryFilePixelsFrom = 256 * 1024;

// A blank image of this size and format whose pixels lie in a new memory
// file; a null image where none can be made (another system, too small a
// picture, too many such files alive already).
QImage blankInMemoryFile(QSize size, QImage::Format format);

// The image, drawn into an image blankInMemoryFile made and held nowhere
// else, with its memory file sealed: the same pixels, which neither the
// reader nor the program can change any more. Any other image comes back
// as it is.
QImage sealedInMemoryFile(QImage image);

// The sealed memory file an image's pixels lie in, to send with a reply;
// -1 for any other image. The image keeps it open.
int sealedMemoryFileOf(const QImage& image);

// Puts the pixels into a new sealed memory file: the file, which the caller
// closes, or -1 when none could be made.
int copyIntoSealedMemoryFile(const QImage& image);

} // namespace glintmark::reader
