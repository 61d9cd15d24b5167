#pragma once
// One document's reader seen as the Publisher object model: requests out,
// answers and pictures in (pixels read straight into their image), the
// document's time limit kept, and a reader that stops becoming a run-time
// error that names the document. The reader comes from the pool and goes
// back to it when the document was read whole.

#include "built_in_publisher.h"
#include "reader_connection.h"

#include <memory>

namespace glintmark::built_in {

using namespace glintmark::format;

// An application over a reader taken from `pool`; `details` are the
// protocol's open_detail bits, what each picture brings besides its pixels.
std::unique_ptr<PublisherApplication> readerApplication(std::shared_ptr<ReaderPool> pool,
                                                        std::unique_ptr<ReaderConnection> connection, EventLoop& loop,
                                                        const ReaderLimits& limits, quint8 details);

// Sends Open for `path` to an application readerApplication made, without
// waiting: its child reads the document, and draws ahead, meanwhile.
void openAheadIn(PublisherApplication& application, const QString& path);

// The pictures lying whole in a document that cannot be read, found by a
// reader that is ended afterwards.
Result<std::unique_ptr<SalvagedPictures>> salvagedPictures(std::shared_ptr<ReaderPool> pool,
                                                           std::unique_ptr<ReaderConnection> connection,
                                                           EventLoop& loop, const ReaderLimits& limits,
                                                           const QString& path);

} // namespace glintmark::built_in
