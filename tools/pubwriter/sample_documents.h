#pragma once
// The three documents shipped in the Samples folder, with pictures the
// program draws itself: a flyer with two photographs, a newsletter with a
// text box, and a page of vector art.

#include "publisher_document.h"

#include <utility>
#include <vector>

namespace glintmark::pubwriter {

std::vector<std::pair<QString, DocumentSpec>> sampleDocuments();

// Pictures made for tests and samples.
QByteArray landscapePhotoJpeg(int width, int height, int seed);
QByteArray patternPng(int width, int height, int seed);
QByteArray starWmf();

} // namespace glintmark::pubwriter
