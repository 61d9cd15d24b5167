#pragma once
// The real dialogs, shown over the main window.

#include "dialogs.h"

#include <QPointer>
#include <QWidget>

namespace glintmark {

class QtDialogs final : public Dialogs {
public:
    void setOwner(QWidget* owner) { owner_ = owner; }
    MessageAnswer message(const QString& caption, const QString& text, MessageIcon icon,
                          MessageButtons buttons) override;
    QString prompt(const QString& title, const QString& text, const QString& proposed) override;
    Result<QString> openFiles(const OpenFilesRequest& request) override;
    QString pickFolder(const QString& prompt, const QString& initialFolder) override;

private:
    QPointer<QWidget> owner_;
};

// Joins the chosen paths the way a multi-selection open dialog returns them:
// one path alone, else the folder and the names separated by NUL characters.
QString joinSelection(const QStringList& paths);

} // namespace glintmark
