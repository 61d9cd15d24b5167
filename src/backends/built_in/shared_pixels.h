#pragma once
// Pixels a reader child left in a memory file (Linux memfd), mapped
// read-only as the picture's image: no copy at all. Only a file sealed
// against shrinking and writing is taken, so the child can neither pull the
// pages away from under the program nor change the pixels while they are
// written. Takes the descriptor (closed in every case); nothing when the
// file is not sealed, too small, or cannot be mapped.

#include <QImage>
#include <optional>

namespace glintmark::built_in {

std::optional<QImage> mapSharedPixels(int fd, int width, int height, bool transparent);

} // namespace glintmark::built_in
