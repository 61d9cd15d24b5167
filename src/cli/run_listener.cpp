#include "run_listener.h"

#include "console_text.h"
#include "interruption.h"
#include "picture_list.h"
#include "platform/native_path.h"
#include "terminal_lines.h"

#include <cstdio>
#include <unistd.h>

namespace glintmark::cli {

WritingListener::Choice RunListener::choose(const WriteOutcome& drawn)
{
    const QSize least = command_.minimumSize;
    if (least.isValid() && (drawn.pixels.width() < least.width() || drawn.pixels.height() < least.height()))
        return Choice::Skip;
    return command_.listPictures ? Choice::List : Choice::Write;
}

std::optional<EarlierFile> RunListener::earlierFile(const Picture& picture, FileFormat format)
{
    if (!command_.unique)
        return std::nullopt;
    return repeats_.earlier(picture.origin, format);
}

void RunListener::writing(const Picture& picture, FileFormat format, const QString& name,
                          const std::shared_future<Status>& written)
{
    // Remembered as soon as it is handed on: a repeat that follows at once
    // points to it, and is told once the first file is whole.
    if (command_.unique)
        repeats_.remember(picture.origin, format, name, written);
}

void RunListener::written(const QString& name)
{
    if (command_.verbose)
        writeText(stderr, shownPath(name) + QLatin1Char('\n'));
}

bool RunListener::keepWaitingForFolder(const QString& folder, bool first)
{
    if (first && !command_.quiet) {
        if (::isatty(STDERR_FILENO))
            std::fprintf(stderr, "\r\033[K"); // off the progress line
        printError(QStringLiteral("waiting for another run writing into %1").arg(shownPath(folder)));
    }
    return !interruptingSignal();
}

void RunListener::placed(const PicturePlacement& placement)
{
    // A picture lost before it could be written is listed too, with what
    // is known of it.
    const bool lost = placement.outcome.kind == WriteOutcome::Kind::Failed && placement.file.isEmpty();
    if (placement.outcome.kind == WriteOutcome::Kind::Listed || (command_.listPictures && lost)) {
        writeText(stdout, pictureListLine(placement, shownPath(placement.document)));
        if (!lost && placement.outcome.leftOut.isEmpty())
            ++picturesListed_;
        return;
    }
    // Left out by the choice of size: not in the output. Left out because
    // it draws nothing: in the manifest, with the reason.
    if (placement.outcome.kind == WriteOutcome::Kind::Skipped) {
        if (!placement.outcome.leftOut.isEmpty() && !command_.manifestFile.isEmpty())
            manifest_.add(placement);
        return;
    }
    if (placement.outcome.kind == WriteOutcome::Kind::Written)
        writtenFromDocument_.insert(placement.outcome.origin.storedDigest);
    if (!command_.manifestFile.isEmpty())
        manifest_.add(placement);
    if (!command_.reportFile.isEmpty())
        report_.add(placement);
}

} // namespace glintmark::cli
