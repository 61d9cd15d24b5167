#pragma once
// A frame's line and shadow drawn round its picture, as the page shows
// them: each side's line on the frame's edge (centred on it, or wholly
// inside for an inset line), with its dashes and compound strokes, and the
// shadow (what the frame draws again, offset, in the shadow's colour and
// opacity: a rectangle for a photo, the outline of a cut-out picture)
// behind. The picture grows by what lies outside its frame; nothing else
// is drawn there, so it stays transparent (white where the output has no
// alpha). The picture's own pixels are copied, never resampled.

#include "format/document_model.h"

#include <QImage>
#include <QSizeF>

namespace glintmark::render {

using namespace glintmark::format;

// The picture as its frame shows it, `frameInches` the frame's size (for
// the line's width and the shadow's offset; 96 pixels an inch when unknown).
QImage decorateFrame(const QImage& picture, QSizeF frameInches, const PictureAppearance& look);

} // namespace glintmark::render
