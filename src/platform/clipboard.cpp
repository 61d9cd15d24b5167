#include "clipboard.h"

namespace glintmark {

template <typename Statement> auto PatientClipboard::patiently(Statement statement) -> decltype(statement())
{
    for (int retry = 0;; ++retry) {
        RunError last;
        for (int attempt = 0; attempt < maxAttempts; ++attempt) {
            auto done = statement();
            if (done)
                return done;
            last = done.error();
            if (last.number != error_number::clipboardBusy)
                return done;
        }
        if (retry == maxBusyRetries)
            return last;
        pause(clock_, loop_, busyPauseSeconds);
    }
}

Result<std::optional<Picture>> PatientClipboard::picture()
{
    return patiently([this] { return clipboard_.picture(); });
}

Status PatientClipboard::clear()
{
    return patiently([this] { return clipboard_.clear(); });
}

} // namespace glintmark
