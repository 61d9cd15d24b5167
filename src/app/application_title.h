#pragma once
// The title message boxes carry when they name none of their own.

#include <QString>

namespace glintmark {

inline const QString programTitle = QStringLiteral("Glintmark");

// Drops the last word, then more words while the title is longer than 40
// characters; a title without a blank stays whole.
QString shortenedTitle(const QString& title);

} // namespace glintmark
