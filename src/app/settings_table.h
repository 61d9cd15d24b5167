#pragma once
// The keys the program keeps between runs, their defaults, and how truth
// values are written and read.

#include "platform/run_error.h"

#include <QString>

namespace glintmark::settings {

inline const QString outputFolder = QStringLiteral("Text1");
inline const QString toChosenFolder = QStringLiteral("Option3");
inline const QString besideDocument = QStringLiteral("Option4");
inline const QString lastOutputFolder = QStringLiteral("LastFolderDot");
inline const QString lastScannedFolder = QStringLiteral("LastFolder");
inline const QString extension = QStringLiteral("Extension");
inline const QString snapshot = QStringLiteral("Snapshot");

// "True" or "False", as stored.
QString truthText(bool value);
// Accepts "True", "False" (any case) and numbers (0 is false); error 13 otherwise.
Result<bool> toTruth(const QString& text);

} // namespace glintmark::settings
