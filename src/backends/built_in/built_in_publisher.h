#pragma once
// The Publisher object model backed by the built-in reader: every
// application is a reader child process (one per document), whose pictures
// land on a private clipboard. A child that crashes, hangs or runs out of
// memory becomes a run-time error here; it never takes the program down.

#include "extract/publisher_application.h"
#include "format/picture_limits.h"
#include "platform/clipboard.h"
#include "platform/event_loop.h"

#include <QString>

namespace glintmark::reader {

class BuiltInPublisher final : public PublisherConnector {
public:
    BuiltInPublisher(QString readerProgram, Clipboard& clipboard, EventLoop& loop, ReaderLimits limits = {})
        : program_(std::move(readerProgram)), clipboard_(clipboard), loop_(loop), limits_(limits)
    {
    }

    Result<std::unique_ptr<PublisherApplication>> create() override;
    // The built-in reader is never "running" on its own.
    Result<std::unique_ptr<PublisherApplication>> attachRunning() override;

    // Whether the reader program is there to be started.
    bool available() const;

private:
    QString program_;
    Clipboard& clipboard_;
    EventLoop& loop_;
    ReaderLimits limits_;
};

// glintmark-reader beside the program, unless GLINTMARK_READER names another.
QString defaultReaderProgram();

} // namespace glintmark::reader
