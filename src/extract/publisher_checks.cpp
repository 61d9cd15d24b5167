/*
 * Turns what the connector can create or attach to into message boxes: a plain notice at start-up,
 * and a Yes/No question before a run.
 */
#include "publisher_checks.h"

namespace glintmark {

QString PublisherChecks::notInstalledText()
{
    return QStringLiteral("Publisher is not installed on this computer. You need to have it installed to use "
                          "this software without error.");
}

QString PublisherChecks::mayBeOpenText()
{
    return QStringLiteral("Publisher may be open. It is recommended that you close Publisher first.\r\n\r\n"
                          "Would you like to proceed anyway?");
}

void PublisherChecks::checkInstalled()
{
    // A success holding a null pointer counts as not installed too.
    auto created = connector_.create();
    if (!created || !created.value())
        dialogs_.message(title_, notInstalledText(), MessageIcon::None, MessageButtons::Ok);
    // The object is released here without quit.
}

bool PublisherChecks::isRunning()
{
    // Attaches rather than creates, so the check does not itself start the Publisher it looks for.
    auto running = connector_.attachRunning();
    if (!running || !running.value())
        return false;
    auto name = running.value()->name();
    // A failed name call counts as not running, so checkOpen then asks nothing.
    return name && name.value() == QLatin1String("Microsoft Publisher");
}

bool PublisherChecks::checkOpen()
{
    if (!isRunning())
        return false;
    const auto answer = dialogs_.message(title_, mayBeOpenText(), MessageIcon::None, MessageButtons::YesNo);
    return answer != MessageAnswer::Yes;
}

} // namespace glintmark
