#pragma once
// Writes Windows icon (.ico) and cursor (.cur) files: one 32-bit image with
// its transparency mask, as every Windows version and Qt's reader accept.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>

namespace glintmark::tools {

QByteArray iconFile(const QList<QImage>& images);
QByteArray cursorFile(const QImage& image, QPoint hotspot);

} // namespace glintmark::tools
