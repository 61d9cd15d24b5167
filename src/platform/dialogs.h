#pragma once
// Everything that asks the user something. The core never opens a window
// itself; it asks this service, which tests replace with a scripted fake.

#include "run_error.h"

#include <QString>

namespace glintmark {

enum class MessageIcon { None, Exclamation, Question, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct OpenFilesRequest {
    QString title;
    QString filter; // "Description (*.ext)|*.ext"
    int flags = 0;
    int maxFileNameLength = 30000;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual MessageAnswer message(const QString& caption, const QString& text, MessageIcon icon, MessageButtons buttons)
        = 0;
    // Returns the typed answer; an empty text when the user cancels.
    virtual QString prompt(const QString& title, const QString& text, const QString& proposed) = 0;
    // Returns the selection as one text: a single full path, or the folder
    // followed by the chosen names, all separated by NUL characters. Empty when
    // cancelled; error 20476 when the selection does not fit the buffer.
    virtual Result<QString> openFiles(const OpenFilesRequest& request) = 0;
    // Returns the chosen folder, or an empty text when the user cancels.
    virtual QString pickFolder(const QString& prompt, const QString& initialFolder) = 0;
};

} // namespace glintmark
