#pragma once
// Scripted stand-ins for the platform services, for tests.

#include "extract/batch_run.h"
#include "extract/publisher_application.h"
#include "picture_files/picture_writer.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/error_report.h"
#include "platform/event_loop.h"
#include "platform/settings_store.h"

#include <QMap>
#include <QStringList>
#include <deque>
#include <functional>

namespace glintmark::testing {

struct ShownMessage {
    QString caption;
    QString text;
    MessageIcon icon;
    MessageButtons buttons;
};

// Requests are recorded before an answer is chosen, so a call that finds its queue empty still
// leaves a trace.
class FakeDialogs final : public Dialogs {
public:
    QList<ShownMessage> messages;
    std::deque<MessageAnswer> answers; // for Yes/No questions; No when none left
    std::deque<QString> promptAnswers;
    // What the open dialog returns in turn; a non-zero error fails it with that number.
    struct Selection {
        QString text;
        int error = 0;
    };
    std::deque<Selection> openFilesAnswers;
    std::deque<QString> folderAnswers;
    QList<OpenFilesRequest> openFilesRequests;
    QStringList prompts, folderPrompts, folderInitials;

    MessageAnswer message(const QString& caption, const QString& text, MessageIcon icon,
                          MessageButtons buttons) override
    {
        messages.append({caption, text, icon, buttons});
        // An Ok-only box uses up no answer. With one Yes queued, an Ok box followed by a question
        // leaves the Yes for the question.
        if (buttons == MessageButtons::Ok)
            return MessageAnswer::Ok;
        if (answers.empty())
            return MessageAnswer::No;
        // Copied before pop_front, which destroys the front element.
        const MessageAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    QString prompt(const QString& title, const QString& text, const QString& proposed) override
    {
        prompts.append(title + QLatin1Char('|') + text + QLatin1Char('|') + proposed);
        // With no answer left, the result is a null string, not the proposed text.
        if (promptAnswers.empty())
            return {};
        QString a = promptAnswers.front();
        promptAnswers.pop_front();
        return a;
    }
    Result<QString> openFiles(const OpenFilesRequest& request) override
    {
        openFilesRequests.append(request);
        // An empty queue is a success with a null string; only a queued non-zero error makes the
        // call fail.
        if (openFilesAnswers.empty())
            return QString();
        const Selection a = openFilesAnswers.front();
        openFilesAnswers.pop_front();
        if (a.error != 0)
            return RunError{a.error, QStringLiteral("Buffer too small")};
        return a.text;
    }
    QString pickFolder(const QString& prompt, const QString& initialFolder) override
    {
        // Both lists grow by one per call, so the same index in each belongs to the same request.
        folderPrompts.append(prompt);
        folderInitials.append(initialFolder);
        if (folderAnswers.empty())
            return {};
        QString a = folderAnswers.front();
        folderAnswers.pop_front();
        return a;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const auto& m : messages)
            out.append(m.text);
        return out;
    }
};

// Records every report as "line:number".
class RecordingReporter final : public ErrorReporter {
public:
    QList<ErrorReport> reports;
    void report(const ErrorReport& r) override { reports.append(r); }
    QStringList lines() const
    {
        QStringList out;
        for (const auto& r : reports)
            out.append(QString::number(r.line) + QLatin1Char(':') + QString::number(r.error.number));
        return out;
    }
};

// Time moves only when the loop yields.
class FakeClock final : public Clock {
public:
    double now = 0;
    // Reading does not advance the time, so code that waits by polling this clock must also yield
    // to see it move.
    double seconds() override { return now; }
};

// The clock may be null, and then a yield is only counted and passed to the callback.
class FakeEventLoop final : public EventLoop {
public:
    explicit FakeEventLoop(FakeClock* clock = nullptr, double step = 0.05) : clock_(clock), step_(step) { }
    int yields = 0;
    std::function<void()> onYield;
    void yield() override
    {
        ++yields;
        // The clock moves before the callback runs: from 0 with the default step, the first
        // callback sees 0.05.
        if (clock_)
            clock_->now += step_;
        if (onYield)
            onYield();
    }

private:
    FakeClock* clock_;
    double step_;
};

class FakeSettings final : public SettingsStore {
public:
    QMap<QString, QString> values;
    QStringList writes;
    QString read(const QString& key, const QString& defaultValue) override
    {
        // Tests for the key, not for an empty value, so a stored empty string is returned instead
        // of the default.
        return values.contains(key) ? values.value(key) : defaultValue;
    }
    void write(const QString& key, const QString& value) override
    {
        values.insert(key, value);
        // Keeps repeated writes to one key in order, where the map holds just the latest value.
        writes.append(key + QLatin1Char('=') + value);
    }
};

// Records the names a picture writer is asked to write, and the files it wrote.
class RecordingWritingListener final : public WritingListener {
public:
    QStringList attemptedNames, writtenNames;
    void attempting(const QString& name) override { attemptedNames.append(name); }
    void written(const QString& name) override { writtenNames.append(name); }
};

// A system clipboard that is busy for its first `busyCalls` calls.
class FakeClipboard final : public Clipboard {
public:
    int busyCalls = 0;
    int pictureCalls = 0, clearCalls = 0;
    std::optional<Picture> content; // nothing: empty, or text
    Result<std::optional<Picture>> picture() override
    {
        ++pictureCalls;
        if (busyCalls > 0) {
            --busyCalls;
            return errors::clipboardBusy();
        }
        return content;
    }
    Status clear() override
    {
        ++clearCalls;
        if (busyCalls > 0) {
            --busyCalls;
            return errors::clipboardBusy();
        }
        content.reset();
        return {};
    }
};

// A Publisher document described in a test: pages of shapes; a shape is a
// picture, text, or nothing, and may hold inline pictures.
struct ScriptedShape {
    enum class Kind { Picture, Text, Plain };
    Kind kind = Kind::Picture;
    QColor colour = Qt::red;
    QList<QColor> inlinePictures;
    // Follows from the kind alone; inline pictures do not affect it.
    bool hasTextFrame() const { return kind == Kind::Text; }
};

struct ScriptedDocument {
    QList<QList<ScriptedShape>> pages;
};

// Which calls fail, by name ("create", "open", "pages", "count", "copy",
// "quit"), with the error they raise.
struct ScriptedFailures {
    QMap<QString, RunError> failing;
    // An entry is not used up: the named call keeps failing until the test removes it from the
    // map.
    bool fails(const QString& call) const { return failing.contains(call); }
};

// Publisher as a script: its copies land on `clipboard`, as Publisher's
// land on the system clipboard.
class ScriptedPublisher final : public PublisherConnector {
public:
    ScriptedPublisher(FakeClipboard& clipboard, ScriptedDocument document)
        : clipboard_(clipboard), document_(std::move(document))
    {
    }
    ScriptedFailures failures;
    bool running = false;
    QStringList calls;

    Result<std::unique_ptr<PublisherApplication>> create() override;
    Result<std::unique_ptr<PublisherApplication>> attachRunning() override;

    FakeClipboard& clipboard_;
    FakeClock clock_;
    FakeEventLoop loop_{&clock_};
    ScriptedDocument document_;
};

// A list held in memory.
class FakeDocumentList final : public DocumentList {
public:
    QStringList items;
    Result<int> count() const override { return int(items.size()); }
    Result<QString> itemText(int position) const override
    {
        // Positions run from 1: with three items, 1 to 3 are valid, while 0 and 4 give the error.
        if (position < 1 || position > items.size())
            return errors::subscriptOutOfRange();
        return items.at(position - 1);
    }
};

// Each kind of update has its own list, so order is kept within a kind but not between kinds.
class FakeRunView final : public RunView {
public:
    QList<double> values;
    QStringList texts;
    QList<Pointer> pointers;
    QList<int> rows;
    void setPointer(Pointer p) override { pointers.append(p); }
    void showWorkingOn(int row) override { rows.append(row); }
    void setProgressValue(double v) override { values.append(v); }
    void setProgressText(const QString& t) override { texts.append(t); }
};

class FakeDesktopShell final : public DesktopShell {
public:
    QString install;
    QString desktop;
    QStringList opened;
    void openFolder(const QString& folder) override { opened.append(folder); }
    Result<QString> desktopFolder() override
    {
        // An empty desktop member makes the call fail, so a test that needs the folder must set it
        // first.
        if (desktop.isEmpty())
            return errors::pathNotFound(QStringLiteral("desktop folder"));
        return desktop;
    }
    QString installFolder() override { return install; }
};

QImage solidImage(QColor colour, int width = 8, int height = 6);
// A test picture whose every quarter shows where it went: red top left, blue
// bottom left, the given green on the right half.
QImage quadrantImage(int width, int height, QRgb right);
// The picture as a file of that format ("PNG", "JPEG", "BMP"...) would hold it.
QByteArray encodedImage(const QImage& image, const char* format);

} // namespace glintmark::testing
