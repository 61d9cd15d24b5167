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
    // `clipboard` is the one Publisher's copies land on; it is emptied when
    // a copy cannot be made because Publisher is gone.
    explicit ComPublisher(Clipboard& clipboard);
    ~ComPublisher() override;
    Result<std::unique_ptr<PublisherApplication>> create() override;
    Result<std::unique_ptr<PublisherApplication>> attachRunning() override;

private:
    struct Apartment;
    std::unique_ptr<Apartment> apartment_; // this thread's, for as long as the connector lives
    Clipboard& clipboard_;
};

// Publisher.Application can be created here (the instance is let go at once).
bool publisherInstalled();

} // namespace glintmark::publisher_com
