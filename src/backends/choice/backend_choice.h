#pragma once
// Which backend reads the documents: Microsoft Publisher through automation
// (Windows, where it is installed) or the built-in reader. A user who has
// Publisher can still choose the built-in reader, and not start Publisher.

#include "backends/built_in/built_in_publisher.h"
#include "extract/publisher_application.h"
#include "platform/clipboard.h"
#include "platform/event_loop.h"
#include "reader_choice.h"

#include <QString>
#include <memory>
#include <optional>

namespace glintmark {

// The object model for one run (and, for Publisher, the clipboard its copies fill).
class Backend {
public:
    // Publisher when asked for, or for Auto when it can be created; the
    // built-in reader otherwise. An error text when Publisher was asked for
    // and cannot be had.
    static std::unique_ptr<Backend> choose(ReaderChoice choice, EventLoop& loop, QString& error);
    ~Backend();

    PublisherConnector& publisher() { return automation_ ? *automation_ : builtIn_; }
    // The built-in reader, when it is the one chosen (its read-ahead, its salvage).
    built_in::BuiltInPublisher* builtIn() { return automation_ ? nullptr : &builtIn_; }
    bool usesPublisher() const { return automation_ != nullptr; }

private:
    explicit Backend(EventLoop& loop);
    [[maybe_unused]] EventLoop& loop_; // Publisher's automation waits on it, where there is Publisher
    MonotonicClock clock_;             // for the pauses while Publisher's clipboard is busy
    built_in::BuiltInPublisher builtIn_;
    std::unique_ptr<Clipboard> systemClipboard_;
    std::unique_ptr<PublisherConnector> automation_;
};

} // namespace glintmark
