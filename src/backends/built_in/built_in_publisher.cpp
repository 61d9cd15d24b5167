#include "built_in_publisher.h"

#include "protocol/reader_protocol.h"
#include "reader_application.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

namespace glintmark::built_in {

using namespace glintmark::format;
using namespace glintmark::protocol;

QString defaultReaderProgram()
{
    // A non-empty environment value replaces the program beside the application.
    const QByteArray fromEnvironment = qgetenv("GLINTMARK_READER");
    if (!fromEnvironment.isEmpty())
        return QString::fromLocal8Bit(fromEnvironment);
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + QStringLiteral("/glintmark-reader.exe");
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/glintmark-reader");
#endif
}

ReaderLimits defaultReaderLimits()
{
    ReaderLimits limits;
    bool number = false;
    const int seconds = qEnvironmentVariableIntValue("GLINTMARK_READER_SECONDS", &number);
    // Text that is not a number, zero and negative values leave the built-in limit in place.
    if (number && seconds > 0)
        limits.secondsPerDocument = seconds;
    return limits;
}

BuiltInPublisher::~BuiltInPublisher() = default;

bool BuiltInPublisher::available() const
{
#ifdef Q_OS_WASM
    return true; // the reader runs in this process
#else
    const QFileInfo info(program_);
    return info.isFile() && info.isExecutable();
#endif
}

Result<std::unique_ptr<ReaderConnection>> BuiltInPublisher::takeReader()
{
    if (!available())
        return RunError{
            error_number::cannotCreateObject,
            QStringLiteral("ActiveX component can't create object: the built-in reader (%1) is missing").arg(program_)};
    if (!pool_)
        pool_ = makePool();
    QString why;
    auto connection = pool_->take(why);
    if (!connection)
        return RunError{
            error_number::cannotCreateObject,
            QStringLiteral("ActiveX component can't create object: the built-in reader did not start (%1)").arg(why)};
    return connection;
}

std::shared_ptr<ReaderPool> BuiltInPublisher::makePool() const
{
    auto pool = std::make_shared<ReaderPool>(program_, limits_);
    pool->stopWhen(stopAsked_);
    return pool;
}

void BuiltInPublisher::openAhead(const QStringList& paths)
{
    if (!pool_)
        pool_ = makePool();
    pool_->keepWaiting(int(paths.size()));
    // Children opened for documents no longer coming are let go.
    for (auto it = ahead_.begin(); it != ahead_.end();)
        it = paths.contains(it->first) ? std::next(it) : ahead_.erase(it);
    std::deque<std::pair<QString, std::unique_ptr<PublisherApplication>>> ordered;
    for (const QString& path : paths) {
        auto found = std::find_if(ahead_.begin(), ahead_.end(), [&](const auto& entry) { return entry.first == path; });
        if (found != ahead_.end()) {
            ordered.push_back(std::move(*found));
            ahead_.erase(found);
            continue;
        }
        auto application = createReader();
        if (!application)
            break; // the document is read when its turn comes, and says why then
        openAheadIn(*application.value(), path);
        ordered.emplace_back(path, std::move(application).value());
    }
    ahead_ = std::move(ordered);
}

Result<std::unique_ptr<PublisherApplication>> BuiltInPublisher::create()
{
    if (!ahead_.empty()) { // opened ahead, in the order documents come
        std::unique_ptr<PublisherApplication> next = std::move(ahead_.front().second);
        ahead_.pop_front();
        return next;
    }
    return createReader();
}

Result<std::unique_ptr<PublisherApplication>> BuiltInPublisher::createReader()
{
    auto reader = takeReader();
    if (!reader)
        return reader.error();
    return readerApplication(pool_, std::move(reader).value(), loop_, limits_,
                             quint8((details_.storedFile ? open_detail::storedFile : 0)
                                    | (details_.storedDigest ? open_detail::storedDigest : 0)
                                    | (details_.storedFileOnly ? open_detail::storedFileOnly : 0)
                                    | (details_.scratchArea ? open_detail::scratchArea : 0)));
}

Result<std::unique_ptr<SalvagedPictures>> BuiltInPublisher::salvage(const QString& path)
{
    auto reader = takeReader();
    if (!reader)
        return reader.error();
    return salvagedPictures(pool_, std::move(reader).value(), loop_, limits_, path);
}

Result<std::unique_ptr<PublisherApplication>> BuiltInPublisher::attachRunning()
{
    // There is never a running instance to join here, so callers have to use create.
    return errors::cannotCreateObject();
}

} // namespace glintmark::built_in
