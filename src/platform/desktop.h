#pragma once
// Desktop-shell services: the install folder, the desktop folder, opening a
// folder in the file browser.

#include "run_error.h"

#include <QString>

namespace glintmark {

class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    virtual void openFolder(const QString& folder) = 0;
    // The user's desktop folder, without a trailing separator.
    virtual Result<QString> desktopFolder() = 0;
    // The folder of the program file.
    virtual QString installFolder() = 0;
};

class QtDesktopShell final : public DesktopShell {
public:
    void openFolder(const QString& folder) override;
    Result<QString> desktopFolder() override;
    QString installFolder() override;
};

} // namespace glintmark
