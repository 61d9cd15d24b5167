#pragma once
// The sample list is stored scrambled: an additive cipher over Windows-1252
// character codes with a repeating key. Characters outside Windows-1252 pass
// through unchanged (and still use up a key position), so every path
// round-trips, while lists earlier versions wrote read back the same.

#include <QString>

namespace glintmark {

QString scrambleText(const QString& text, const QString& key);
QString unscrambleText(const QString& text, const QString& key);

// The Windows-1252 code of a character, or -1 when it has none.
int windows1252Code(QChar c);
QChar fromWindows1252(int code);

} // namespace glintmark
