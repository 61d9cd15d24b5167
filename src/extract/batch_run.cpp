#include "batch_run.h"

#include "path_names.h"

#include <QFileInfo>

namespace glintmark {

bool folderExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(path).isDir();
}

void BatchRun::say(const QString& text)
{
    dialogs_.message(title_, text, MessageIcon::None, MessageButtons::Ok);
}

// The statements of `PushButton2_Click` an error report names, by the
// line numbers its reports give.
namespace start_line {
constexpr int alreadyRunning = 100;
constexpr int markRunning = 102;
constexpr int countDocuments = 104;
constexpr int checkOutputFolder = 106;
constexpr int checkPublisherOpen = 108;
constexpr int countForTheLoop = 110;
// For each document:
constexpr int showBusy = 112;
constexpr int readItem = 114;
constexpr int showProgress = 116;
constexpr int showProcessing = 118;
constexpr int yieldToWindow = 120;
constexpr int showBusyAgain = 122;
constexpr int extractDocument = 124;
constexpr int nextDocument = 126;
// After them:
constexpr int showIdle = 128;
constexpr int clearProgress = 130;
constexpr int resetProgressText = 132;
constexpr int sayDone = 140;
constexpr int sayNoFolder = 142;
constexpr int sayNoFiles = 144;
constexpr int finish = 146;
} // namespace start_line

void BatchRun::start()
{
    ErrorTrap trap(reporter_, routineLocation(QStringLiteral("Form1"), QStringLiteral("PushButton2_Click")));
    trap.line(start_line::alreadyRunning);
    if (running_)
        return;
    trap.line(start_line::markRunning);
    running_ = true;

    auto finish = [&] {
        trap.line(start_line::finish);
        running_ = false;
        walk_.releaseFolder(); // another run may write there once this one is done
    };

    trap.line(start_line::countDocuments);
    int items = 1; // a count that cannot be read counts as a list that is not empty
    trap.assign(items, list_.count());
    if (items == 0) {
        trap.line(start_line::sayNoFiles);
        say(QStringLiteral("No files added."));
        return finish();
    }
    trap.line(start_line::checkOutputFolder);
    if (!(folderExists(options_.outputFolder()) || options_.besideDocument())) {
        trap.line(start_line::sayNoFolder);
        say(QStringLiteral("Folder does not exist. Please select another folder."));
        return finish();
    }
    trap.line(start_line::checkPublisherOpen);
    if (checks_.checkOpen())
        return finish();

    walk_.record().beginRun();
    trap.line(start_line::countForTheLoop);
    int n = 0;
    trap.assign(n, list_.count());
    QString path;
    for (int k = 1; k <= n; ++k) {
        trap.line(start_line::showBusy);
        view_.setPointer(Pointer::Hourglass);
        trap.line(start_line::readItem);
        trap.assign(path, list_.itemText(k));
        view_.showWorkingOn(k);
        trap.line(start_line::showProgress);
        int m = 0;
        if (trap.assign(m, list_.count()))
            view_.setProgressValue(double(k + 1) / double(m + 1) * 100.0);
        trap.line(start_line::showProcessing);
        view_.setProgressText(QStringLiteral("Processing: ") + fileNameOf(path));
        trap.line(start_line::yieldToWindow);
        loop_.yield();
        trap.line(start_line::showBusyAgain);
        view_.setPointer(Pointer::Hourglass);
        trap.line(start_line::extractDocument);
        walk_.extractImagesByFile(path);
        trap.line(start_line::nextDocument);
    }
    trap.line(start_line::showIdle);
    view_.setPointer(Pointer::Default);
    trap.line(start_line::clearProgress);
    view_.setProgressValue(0);
    trap.line(start_line::resetProgressText);
    view_.setProgressText(QStringLiteral("Progress Bar"));
    // Pictures that could not be written are told once, before "Done.":
    // those whose Copy failed were told by its box as it happened.
    if (walk_.record().untoldFailedInRun() > 0)
        dialogs_.message(title_, walk_.record().untoldRunFailures(), MessageIcon::Exclamation, MessageButtons::Ok);
    trap.line(start_line::sayDone);
    say(QStringLiteral("Done."));
    finish();
}

} // namespace glintmark
