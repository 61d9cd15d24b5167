#pragma once
// What glintmark-extract says of itself: --help, --version and the
// paragraphs the manual page shares with --help.

#include <QString>
#include <QStringList>

namespace glintmark::cli {

// What the program does, in paragraphs, before the options.
QStringList descriptionParagraphs();
// What follows the options.
QStringList closingParagraphs();
QString usageText();
// --version: the program's version and the readers built into this build.
QString versionText();

} // namespace glintmark::cli
