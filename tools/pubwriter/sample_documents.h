#pragma once
// The three documents shipped in the Samples folder, with pictures the
// program draws itself: a flyer with two photographs, a newsletter with a
// text box, and a page of vector art.

#include "publisher_document.h"

#include <utility>
#include <vector>

namespace glintmark::pubwriter {

std::vector<std::pair<QString, DocumentDescription>> sampleDocuments();

// Benchmark documents: one with 2,000 pictures, one with a 40-megapixel photograph.
std::vector<std::pair<QString, DocumentDescription>> workloadDocuments();
// Damaged copies of a document: truncations, bad lengths, wrong counts,
// a reference loop.
std::vector<std::pair<QString, QByteArray>> damagedVariants(const QByteArray& document);

// Pictures made for tests and samples.
QByteArray landscapePhotoJpeg(int width, int height, int seed);
QByteArray patternPng(int width, int height, int seed);
QByteArray starWmf();

} // namespace glintmark::pubwriter
