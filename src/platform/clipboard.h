#pragma once
// The clipboard Publisher's Copy fills: the system's, which another program
// may hold open for a moment. Only the automation path has one; the
// built-in reader hands its pictures over as values.

#include "event_loop.h"
#include "picture/picture.h"
#include "run_error.h"

#include <optional>

namespace glintmark {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The picture on the clipboard; nothing when it holds none (text, or
    // nothing at all); error 521 when it is busy.
    virtual Result<std::optional<Picture>> picture() = 0;
    virtual Status clear() = 0;
};

// Statements on a clipboard that may be busy: each is tried many times at
// once, and when it stays busy, again after a pause, a bounded number of
// times; only then does it fail, with error 521.
class PatientClipboard {
public:
    static constexpr int maxAttempts = 1000;
    static constexpr int maxBusyRetries = 1000;
    static constexpr double busyPauseSeconds = 0.1;

    PatientClipboard(Clipboard& clipboard, Clock& clock, EventLoop& loop)
        : clipboard_(clipboard), clock_(clock), loop_(loop)
    {
    }
    // `GetClipboardPicture`
    Result<std::optional<Picture>> picture();
    // `ClearClipboard`
    Status clear();

private:
    template <typename Statement> auto patiently(Statement statement) -> decltype(statement());

    Clipboard& clipboard_;
    Clock& clock_;
    EventLoop& loop_;
};

} // namespace glintmark
