#pragma once
// The raster formats the reader decodes through Qt's image plugins, found
// whatever the reader draws first.

#include <QStringList>

namespace glintmark::reader {

// Makes Qt look for its image plugins beside the reader's own executable as
// well as where Qt was built to: a reader carried to another machine (the
// Windows folder) has them there, and without an application object Qt
// would not look. Call before the first picture is decoded.
void findImagePluginsBesideProgram();

// The raster formats the reader needs from Qt that it cannot decode: names
// such as "JPEG", empty when all are there.
QStringList missingImageFormats();

} // namespace glintmark::reader
