#pragma once
// --list-pictures: one line per picture a run would write, in columns, as
// `pdfimages -list` lists a PDF's pictures. The effective resolution tells a
// picture printed sharp (300 pixels per inch as placed) from one stretched
// over a page. What the document says of each picture (the name it was
// inserted with, from a file or the web, its alternative text, the shape's
// name) comes before the document, quoted where it holds spaces.

#include "extract/document_walk.h"

#include <QString>

namespace glintmark::cli {

// The column heads and the rule under them.
QString pictureListHeader();
// One picture's line, ending with the document's path as shown to the user.
QString pictureListLine(const PicturePlacement& placement, const QString& shownDocument);

} // namespace glintmark::cli
