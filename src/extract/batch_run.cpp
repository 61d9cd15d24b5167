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

void BatchRun::start()
{
    ErrorTrap trap(reporter_, routineLocation(QStringLiteral("Form1"), QStringLiteral("PushButton2_Click")));
    trap.line(100);
    if (running_)
        return;
    trap.line(102);
    running_ = true;

    auto finish = [&] {
        trap.line(146);
        running_ = false;
        walk_.releaseFolder(); // another run may write there once this one is done
    };

    trap.line(104);
    int items = 1; // a count that cannot be read counts as a list that is not empty
    trap.assign(items, list_.count());
    if (items == 0) {
        trap.line(144);
        say(QStringLiteral("No files added."));
        return finish();
    }
    trap.line(106);
    if (!(folderExists(options_.outputFolder()) || options_.besideDocument())) {
        trap.line(142);
        say(QStringLiteral("Folder does not exist. Please select another folder."));
        return finish();
    }
    trap.line(108);
    if (checks_.checkOpen())
        return finish();

    walk_.record().beginRun();
    trap.line(110);
    int n = 0;
    trap.assign(n, list_.count());
    QString path;
    for (int k = 1; k <= n; ++k) {
        trap.line(112);
        view_.setPointer(Pointer::Hourglass);
        trap.line(114);
        trap.assign(path, list_.itemText(k));
        view_.showWorkingOn(k);
        trap.line(116);
        int m = 0;
        if (trap.assign(m, list_.count()))
            view_.setProgressValue(double(k + 1) / double(m + 1) * 100.0);
        trap.line(118);
        view_.setProgressText(QStringLiteral("Processing: ") + fileNameOf(path));
        trap.line(120);
        loop_.yield();
        trap.line(122);
        view_.setPointer(Pointer::Hourglass);
        trap.line(124);
        walk_.extractImagesByFile(path);
        trap.line(126);
    }
    trap.line(128);
    view_.setPointer(Pointer::Default);
    trap.line(130);
    view_.setProgressValue(0);
    trap.line(132);
    view_.setProgressText(QStringLiteral("Progress Bar"));
    // Pictures that could not be written are told once, before "Done.":
    // those whose Copy failed were told by its box as it happened.
    if (walk_.record().untoldFailedInRun() > 0)
        dialogs_.message(title_, walk_.record().untoldRunFailures(), MessageIcon::Exclamation, MessageButtons::Ok);
    trap.line(140);
    say(QStringLiteral("Done."));
    finish();
}

} // namespace glintmark
