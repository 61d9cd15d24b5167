#include "backend_choice.h"

#ifdef GLINTMARK_PUBLISHER_AUTOMATION
#include "backends/publisher_com/com_publisher.h"
#include "backends/publisher_com/publisher_clipboard.h"
#endif

namespace glintmark {

std::optional<ReaderChoice> readerChoiceFromText(const QString& text)
{
    if (text == QLatin1String("auto"))
        return ReaderChoice::Auto;
    if (text == QLatin1String("publisher"))
        return ReaderChoice::Publisher;
    if (text == QLatin1String("built-in"))
        return ReaderChoice::BuiltIn;
    return std::nullopt;
}

std::optional<ReaderChoice> readerChoiceFromEnvironment()
{
    const QString text = qEnvironmentVariable("GLINTMARK_BACKEND");
    return text.isEmpty() ? ReaderChoice::Auto : readerChoiceFromText(text);
}

Backend::Backend(EventLoop& loop) : loop_(loop), builtIn_(built_in::defaultReaderProgram(), loop) { }

Backend::~Backend() = default;

std::unique_ptr<Backend> Backend::choose(ReaderChoice choice, EventLoop& loop, QString& error)
{
    std::unique_ptr<Backend> backend(new Backend(loop));
    if (choice == ReaderChoice::BuiltIn)
        return backend;
#ifdef GLINTMARK_PUBLISHER_AUTOMATION
    if (publisher_com::publisherInstalled()) {
        backend->systemClipboard_ = std::make_unique<publisher_com::PublisherClipboard>();
        backend->automation_ = std::make_unique<publisher_com::ComPublisher>(*backend->systemClipboard_,
                                                                             backend->clock_, backend->loop_);
        return backend;
    }
    if (choice == ReaderChoice::Publisher) {
        error = QStringLiteral("Microsoft Publisher is not installed on this computer");
        return nullptr;
    }
#else
    if (choice == ReaderChoice::Publisher) {
        error = QStringLiteral("Microsoft Publisher can be used only on Windows");
        return nullptr;
    }
#endif
    return backend;
}

} // namespace glintmark
