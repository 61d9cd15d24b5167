#include "com_publisher.h"

#include "platform/windows_run_error.h"
#include "windows/publisher_automation.h"

namespace glintmark::publisher_com {

namespace {

template <typename T> Result<T> result(const windows::Outcome<T>& outcome)
{
    if (!outcome)
        return runErrorOf(outcome.error());
    return outcome.value();
}

// One Publisher application, the calls passed through one for one.
class ComApplication final : public PublisherApplication {
public:
    explicit ComApplication(windows::PublisherAutomation automation) : automation_(std::move(automation)) { }

    Result<QString> name() override
    {
        const windows::Outcome<std::wstring> value = automation_.name();
        if (!value)
            return runErrorOf(value.error());
        return QString::fromStdWString(value.value());
    }
    Status open(const QString& path) override { return statusOf(automation_.open(path.toStdWString())); }
    Result<int> pageCount() override { return result(automation_.pageCount()); }
    Result<int> shapeCount(int page) override { return result(automation_.shapeCount(page)); }
    Status copyShape(int page, int shape) override { return statusOf(automation_.copyShape(page, shape)); }
    Result<int> hasTextFrame(int page, int shape) override { return result(automation_.hasTextFrame(page, shape)); }
    Status takeTextRange(int page, int shape) override { return statusOf(automation_.takeTextRange(page, shape)); }
    Result<int> inlineShapeCount(int page, int shape) override
    {
        return result(automation_.inlineShapeCount(page, shape));
    }
    Status copyInlineShape(int page, int shape, int inlineShape) override
    {
        return statusOf(automation_.copyInlineShape(page, shape, inlineShape));
    }
    Status quit() override { return statusOf(automation_.quit()); }

private:
    windows::PublisherAutomation automation_;
};

Result<std::unique_ptr<PublisherApplication>> application(windows::Outcome<windows::PublisherAutomation> made)
{
    if (!made)
        return runErrorOf(made.error());
    return std::unique_ptr<PublisherApplication>(std::make_unique<ComApplication>(std::move(made).value()));
}

} // namespace

struct ComPublisher::Apartment {
    windows::ComApartment apartment;
    windows::ComObjectSource source;
};

ComPublisher::ComPublisher() : apartment_(std::make_unique<Apartment>()) { }

ComPublisher::~ComPublisher() = default;

Result<std::unique_ptr<PublisherApplication>> ComPublisher::create()
{
    return application(windows::createPublisher(apartment_->source));
}

Result<std::unique_ptr<PublisherApplication>> ComPublisher::attachRunning()
{
    return application(windows::attachToRunningPublisher(apartment_->source));
}

bool publisherInstalled()
{
    windows::ComApartment apartment;
    windows::ComObjectSource source;
    return windows::publisherInstalled(source);
}

} // namespace glintmark::publisher_com
