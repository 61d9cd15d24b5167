#pragma once
// The error report every user-facing routine shows when one of its numbered
// statements fails, and the trap that resumes with the next statement.

#include "run_error.h"

#include <QString>

namespace glintmark {

// The location text of a routine, e.g. "in Fotoquarry2021/08/31.Form1.Form_Load ".
QString routineLocation(const QString& module, const QString& routine);
// The folder scan names itself differently.
QString folderScanLocation();

struct ErrorReport {
    RunError error;
    QString location;
    int line = 0;
    QString supportAddress;

    // Description, CR LF, location, "at line N", two CR, the support line.
    QString text() const;
};

QString defaultSupportAddress();

class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void report(const ErrorReport& report) = 0;
};

class Dialogs;

// Shows the report in a message box: caption "Application Error",
// exclamation icon, OK.
class MessageBoxErrorReporter final : public ErrorReporter {
public:
    explicit MessageBoxErrorReporter(Dialogs& dialogs) : dialogs_(dialogs) { }
    void report(const ErrorReport& report) override;

private:
    Dialogs& dialogs_;
};

// One routine's error trap: remembers the last numbered statement reached and
// reports a failure there; the caller then goes on with the next statement.
class ErrorTrap {
public:
    ErrorTrap(ErrorReporter& reporter, QString location) : reporter_(reporter), location_(std::move(location)) { }

    void line(int number) { line_ = number; }

    // Reports a failed status; returns whether the statement succeeded.
    bool check(const Status& status);

    // Assigns a result's value to target when it succeeded; a failed statement
    // leaves the target as it was.
    template <typename T, typename U> bool assign(T& target, Result<U> result)
    {
        if (!result) {
            raise(result.error());
            return false;
        }
        target = std::move(result).value();
        return true;
    }

    void raise(const RunError& error);

private:
    ErrorReporter& reporter_;
    QString location_;
    int line_ = 0;
};

} // namespace glintmark
