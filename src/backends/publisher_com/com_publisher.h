#pragma once
// The Publisher object model backed by Microsoft Publisher through its
// automation interface: a new Publisher.Application for every document, as
// the walk asks, whose Copy fills the system clipboard.

#include "extract/publisher_application.h"
#include "platform/clipboard.h"

#include <memory>

namespace glintmark::publisher_com {

class ComPublisher final : public PublisherConnector {
public:
    // `clipboard` is the one Publisher's copies land on, taken from and
    // emptied patiently (the clock and loop time the pauses while it is busy).
    ComPublisher(Clipboard& clipboard, Clock& clock, EventLoop& loop);
    ~ComPublisher() override;
    Result<std::unique_ptr<PublisherApplication>> create() override;
    Result<std::unique_ptr<PublisherApplication>> attachRunning() override;

private:
    struct Apartment;
    std::unique_ptr<Apartment> apartment_; // this thread's, for as long as the connector lives
    Clipboard& clipboard_;
    Clock& clock_;
    EventLoop& loop_;
};

// Publisher.Application can be created here (the instance is let go at once).
bool publisherInstalled();

} // namespace glintmark::publisher_com
