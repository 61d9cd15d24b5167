#pragma once
// The Contents stream's chunks that belong to the whole document rather than
// to a page or a shape: the border art store and the colour scheme.

#include <QByteArray>
#include <QList>

namespace glintmark::pubwriter {

// Each border art: its tiles (here one, a metafile), and which tile goes in
// each of the eight places round a frame.
QByteArray borderArtChunk(const QList<QByteArray>& tiles);
// The colour scheme (0x00BBGGRR each) that colour references name by number.
QByteArray paletteChunk(const QList<quint32>& colours);

} // namespace glintmark::pubwriter
