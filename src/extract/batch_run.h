#pragma once
// `PushButton2_Click`: the run over the whole document list, top to bottom.

#include "document_walk.h"
#include "output_options.h"
#include "platform/dialogs.h"
#include "publisher_checks.h"

namespace glintmark {

// The list the run reads item by item, afresh at every step.
class DocumentList {
public:
    virtual ~DocumentList() = default;
    virtual Result<int> count() const = 0;
    virtual Result<QString> itemText(int position) const = 0; // 1-based
};

enum class Pointer { Default = 0, Arrow = 1, Hourglass = 11, Custom = 99 };

// What the run shows while it works.
class RunView {
public:
    virtual ~RunView() = default;
    virtual void setPointer(Pointer pointer) = 0;
    virtual void setProgressValue(double value) = 0;
    virtual void setProgressText(const QString& text) = 0;
    // The list's row being worked on (1-based), shown so that a user sees
    // where the run is in a long list.
    virtual void showWorkingOn(int row) = 0;
};

// True when the path exists and is a folder.
bool folderExists(const QString& path);

class BatchRun {
public:
    BatchRun(const DocumentList& list, const OutputOptions& options, RunView& view, Dialogs& dialogs,
             PublisherChecks& checks, DocumentWalk& walk, EventLoop& loop, ErrorReporter& reporter,
             QString applicationTitle)
        : list_(list), options_(options), view_(view), dialogs_(dialogs), checks_(checks), walk_(walk), loop_(loop),
          reporter_(reporter), title_(std::move(applicationTitle))
    {
    }

    void start();
    bool isRunning() const { return running_; }

private:
    void say(const QString& text);

    const DocumentList& list_;
    const OutputOptions& options_;
    RunView& view_;
    Dialogs& dialogs_;
    PublisherChecks& checks_;
    DocumentWalk& walk_;
    EventLoop& loop_;
    ErrorReporter& reporter_;
    QString title_;
    bool running_ = false;
};

} // namespace glintmark
