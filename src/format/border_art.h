#pragma once
// Border art: a frame drawn with small metafile tiles, a corner tile at each
// corner and side tiles repeated along the edges. A bordered shape gives one
// picture of its border at the frame's size, as Publisher's own Copy of the
// shape would, rather than one picture per tile.

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <array>
#include <optional>

namespace glintmark::format {

struct BorderArt {
    // The metafile tiles, each once.
    QList<QByteArray> tiles;
    // Which tile goes where, clockwise from the top-left corner: corner, top
    // side, corner, right side, corner, bottom side, corner, left side.
    std::array<quint8, 8> tileAt{};
    // How wide the border is: the side of one tile.
    double tileInches = 0;

    // The picture bytes a bordered shape carries, and back.
    QByteArray encode() const;
    static std::optional<BorderArt> decode(const QByteArray& bytes);
};

// One border art record as Publisher 1.0 to 98 keep it: a header of
// `headerSize` bytes ending with where each of the eight tiles starts (from
// `begin`), then the tiles, Windows metafiles. Empty when no tile is whole
// within [begin, end). The tile size is the shape's to set.
std::optional<BorderArt> readBorderArtRecord(const QByteArray& bytes, qsizetype begin, qsizetype end,
                                             qsizetype headerSize);

// A line width as Publisher 1.0 to 98 keep it (whole points, or quarter
// points when the top bit is set), in inches: the side of a border art tile.
double lineWidthInches(quint8 width);

} // namespace glintmark::format
