/*
 * Shows modal Qt dialogs over owner_ and translates between the callers' conventions and Qt's:
 * carriage returns become newlines, and chosen paths get native separators. Each call blocks until
 * the user answers. openFiles passes its selection through joinSelection, so several files come
 * back as one string.
 */
#include "qt_dialogs.h"

#include "message_text.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace glintmark {

MessageAnswer QtDialogs::message(const QString& caption, const QString& text, MessageIcon icon, MessageButtons buttons)
{
    QMessageBox box(owner_);
    box.setWindowTitle(caption);
    // Reports separate their parts with bare carriage returns; show them as lines.
    QString shown = text;
    // The pair is replaced first; otherwise "\r\n" would turn into two newlines and show an empty
    // line.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    // Laid out so that a path breaks only between its folders; the text is
    // the text as written, for a screen reader and a copy alike.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        layOutPathsWhole(label);
    switch (icon) {
    case MessageIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::None: break;
    }
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Anything but Yes counts as No, including closing the box with Escape.
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MessageAnswer::Ok;
}

QString QtDialogs::prompt(const QString& title, const QString& text, const QString& proposed)
{
    bool accepted = false;
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString answer = QInputDialog::getText(owner_, title, shown, QLineEdit::Normal, proposed, &accepted);
    // Cancelling gives an empty string, which isEmpty() cannot tell from an accepted empty field.
    return accepted ? answer : QString();
}

QString joinSelection(const QStringList& paths)
{
    if (paths.isEmpty())
        return {};
    if (paths.size() == 1)
        return QDir::toNativeSeparators(paths.first());
    // Only the first path's folder is kept, so the paths must share one folder. "/a/x.pub" and
    // "/a/y.pub" give "/a", NUL, "x.pub", NUL, "y.pub".
    QString joined = QDir::toNativeSeparators(QFileInfo(paths.first()).absolutePath());
    for (const QString& path : paths)
        joined += QChar(u'\0') + QFileInfo(path).fileName();
    return joined;
}

Result<QString> QtDialogs::openFiles(const OpenFilesRequest& request)
{
    // "Description (*.ext)|*.ext" becomes Qt's "Description (*.ext)".
    const QString qtFilter = request.filter.section(QLatin1Char('|'), 0, 0);
    const QStringList paths = QFileDialog::getOpenFileNames(owner_, request.title, QString(), qtFilter);
    const QString selection = joinSelection(paths);
    // One character of the limit is held back: with a limit of 260, a selection of 259 characters
    // passes and one of 260 is an error. The separators count too.
    if (selection.size() + 1 > request.maxFileNameLength)
        return RunError{error_number::bufferTooSmall, QStringLiteral("Buffer too small")};
    return selection;
}

QString QtDialogs::pickFolder(const QString& prompt, const QString& initialFolder)
{
    // A folder that is not there is replaced by an empty string, which leaves the starting place
    // to Qt. Cancelling the dialog gives an empty result.
    const QString start = QFileInfo(initialFolder).isDir() ? initialFolder : QString();
    const QString chosen = QFileDialog::getExistingDirectory(owner_, prompt, start);
    return QDir::toNativeSeparators(chosen);
}

} // namespace glintmark
