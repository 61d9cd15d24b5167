/*
 * Answers the desktop-shell requests through Qt, giving folder paths with the system's own
 * separators.
 */
#include "desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace glintmark {

void QtDesktopShell::openFolder(const QString& folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); // failure is ignored, as the shell's
}

Result<QString> QtDesktopShell::desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Qt gives an empty text when it cannot determine the location; it becomes an error here, so
    // no caller takes an empty path for a folder.
    if (desktop.isEmpty())
        return errors::pathNotFound(QStringLiteral("desktop folder"));
    return QDir::toNativeSeparators(desktop);
}

QString QtDesktopShell::installFolder()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

} // namespace glintmark
