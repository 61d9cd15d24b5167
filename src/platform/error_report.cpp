/*
 * Turns a failed statement into a message for the user: ErrorTrap joins the error with its
 * routine's location and current line number, and the reporter shows the composed text in a
 * message box.
 */
#include "error_report.h"

#include "dialogs.h"

namespace glintmark {

QString routineLocation(const QString& module, const QString& routine)
{
    return QStringLiteral("in Fotoquarry2021/08/31.%1.%2 ").arg(module, routine);
}

QString folderScanLocation()
{
    return QStringLiteral("in Corvalis2021/08/31.AddFolder.GetSubDirectories2016 ");
}

QString defaultSupportAddress()
{
    return QStringLiteral(GLINTMARK_SUPPORT_EMAIL);
}

QString ErrorReport::text() const
{
    return error.description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") + QString::number(line)
        + QStringLiteral("\r\r") + QStringLiteral("Please email screenshot of this message to ") + supportAddress;
}

void MessageBoxErrorReporter::report(const ErrorReport& report)
{
    dialogs_.message(QStringLiteral("Application Error"), report.text(), MessageIcon::Exclamation, MessageButtons::Ok);
}

bool ErrorTrap::check(const Status& status)
{
    if (status)
        return true;
    raise(status.error());
    return false;
}

void ErrorTrap::raise(const RunError& error)
{
    reporter_.report(ErrorReport{error, location_, line_, defaultSupportAddress()});
}

} // namespace glintmark
