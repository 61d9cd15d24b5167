#include "com_publisher.h"

#include "platform/windows_run_error.h"
#include "windows/busy_server_filter.h"
#include "windows/publisher_automation.h"

#include <QStringList>
#include <optional>

namespace glintmark::publisher_com {

namespace {

// How long Publisher may be busy, take over one call, and take to go; the
// environment's GLINTMARK_PUBLISHER_LIMITS ("busy,answer,quit" in seconds)
// changes them, for slow machines and for the tests.
windows::CallLimits callLimits()
{
    windows::CallLimits limits;
    const QStringList seconds = qEnvironmentVariable("GLINTMARK_PUBLISHER_LIMITS").split(QLatin1Char(','));
    DWORD* fields[] = {&limits.busyMilliseconds, &limits.answerMilliseconds, &limits.quitMilliseconds};
    for (int i = 0; i < seconds.size() && i < 3; ++i) {
        bool ok = false;
        const double value = seconds[i].toDouble(&ok);
        if (ok && value >= 0 && value < 86400)
            *fields[i] = static_cast<DWORD>(value * 1000);
    }
    return limits;
}

// One Publisher application, the calls passed through one for one. Once
// Publisher is gone (crashed, or ended because it hung), the first call that
// met it says so, naming the document; the document then counts as empty,
// as it does when the built-in reader stops, so the failure is told once.
class ComApplication final : public PublisherApplication {
public:
    ComApplication(windows::PublisherAutomation automation, PatientClipboard clipboard)
        : automation_(std::move(automation)), clipboard_(clipboard)
    {
    }

    Result<QString> name() override
    {
        const windows::Outcome<std::wstring> value = automation_.name();
        if (!value)
            return errorOf(value.error()).value_or(errors::objectNotSet());
        return QString::fromStdWString(value.value());
    }
    Status open(const QString& path) override
    {
        document_ = path;
        return statusOf(automation_.open(path.toStdWString()));
    }
    Result<int> pageCount() override { return number(automation_.pageCount()); }
    Result<int> shapeCount(int page) override { return number(automation_.shapeCount(page)); }
    Status copyShape(int page, int shape) override { return copied(automation_.copyShape(page, shape)); }
    Result<int> hasTextFrame(int page, int shape) override { return number(automation_.hasTextFrame(page, shape)); }
    Status takeTextRange(int page, int shape) override { return statusOf(automation_.takeTextRange(page, shape)); }
    Result<int> inlineShapeCount(int page, int shape) override
    {
        return number(automation_.inlineShapeCount(page, shape));
    }
    Status copyInlineShape(int page, int shape, int inlineShape) override
    {
        return copied(automation_.copyInlineShape(page, shape, inlineShape));
    }
    Status quit() override { return statusOf(automation_.quit()); }
    // Publisher's copy is on the system clipboard.
    Result<std::optional<Picture>> copiedPicture() override { return clipboard_.picture(); }
    Status releaseCopy() override { return clipboard_.clear(); }

private:
    // The error a call met; the loss of Publisher is told only once.
    std::optional<RunError> errorOf(const windows::AutomationError& error)
    {
        if (!automation_.lost())
            return runErrorOf(error);
        if (lossTold_)
            return std::nullopt;
        lossTold_ = true;
        return RunError{error_number::serverUnavailable, lossText(*automation_.lost())};
    }
    QString lossText(const windows::AutomationError& loss) const
    {
        const QString& document = document_; // as given: the command line puts "the document" in its place
        const windows::CallLimits& limits = automation_.limits();
        if (loss.number == static_cast<std::int32_t>(RPC_E_TIMEOUT))
            return QStringLiteral("Microsoft Publisher did not answer within %1 s while reading \"%2\" (it may be "
                                  "waiting on a dialog), and was ended")
                .arg(limits.answerMilliseconds / 1000)
                .arg(document);
        if (windows::isServerBusy(loss.number))
            return QStringLiteral("Microsoft Publisher stayed busy for %1 s while reading \"%2\" and took no calls")
                .arg(limits.busyMilliseconds / 1000)
                .arg(document);
        return QStringLiteral("Microsoft Publisher stopped while reading \"%1\": it crashed or was ended (%2)")
            .arg(document, QString::fromStdWString(loss.description));
    }
    Result<int> number(const windows::Outcome<int>& outcome)
    {
        if (outcome)
            return outcome.value();
        if (std::optional<RunError> error = errorOf(outcome.error()))
            return *error;
        return 0;
    }
    Status statusOf(const windows::Done& done)
    {
        if (done)
            return {};
        if (std::optional<RunError> error = errorOf(done.error()))
            return *error;
        return {};
    }
    // A copy Publisher could not make leaves nothing behind on the
    // clipboard: an earlier picture there must not be written again.
    Status copied(const windows::Done& done)
    {
        if (done)
            return {};
        const Status status = statusOf(done);
        const Status cleared = clipboard_.clear();
        return status ? cleared : status;
    }

    windows::PublisherAutomation automation_;
    PatientClipboard clipboard_;
    QString document_;
    bool lossTold_ = false;
};

} // namespace

struct ComPublisher::Apartment {
    windows::ComApartment apartment;
    windows::ComObjectSource source;
    windows::CallLimits limits = callLimits();
    windows::BusyServerFilterRegistration busyFilter{limits.busyMilliseconds};
};

ComPublisher::ComPublisher(Clipboard& clipboard, Clock& clock, EventLoop& loop)
    : apartment_(std::make_unique<Apartment>()), clipboard_(clipboard), clock_(clock), loop_(loop)
{
}

ComPublisher::~ComPublisher() = default;

Result<std::unique_ptr<PublisherApplication>> ComPublisher::create()
{
    windows::Outcome<windows::PublisherAutomation> made
        = windows::createPublisher(apartment_->source, apartment_->limits);
    if (!made)
        return runErrorOf(made.error());
    return std::unique_ptr<PublisherApplication>(
        std::make_unique<ComApplication>(std::move(made).value(), PatientClipboard(clipboard_, clock_, loop_)));
}

Result<std::unique_ptr<PublisherApplication>> ComPublisher::attachRunning()
{
    windows::Outcome<windows::PublisherAutomation> made = windows::attachToRunningPublisher(apartment_->source);
    if (!made)
        return runErrorOf(made.error());
    return std::unique_ptr<PublisherApplication>(
        std::make_unique<ComApplication>(std::move(made).value(), PatientClipboard(clipboard_, clock_, loop_)));
}

bool publisherInstalled()
{
    windows::ComApartment apartment;
    windows::ComObjectSource source;
    return windows::publisherInstalled(source);
}

} // namespace glintmark::publisher_com
