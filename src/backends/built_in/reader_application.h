#pragma once
// One document's reader child seen as the Publisher object model: requests
// out, answers and pictures in (pixels read straight into their image),
// the child's time limit kept, and a child that stops becoming a run-time
// error that names the document.

#include "built_in_publisher.h"
#include "reader_connection.h"

#include <memory>

namespace glintmark::reader {

// An application over a started child; `details` are the protocol's
// open_detail bits, what each picture brings besides its pixels.
std::unique_ptr<PublisherApplication> readerApplication(std::unique_ptr<ReaderConnection> connection,
                                                        Clipboard& clipboard, EventLoop& loop,
                                                        const ReaderLimits& limits, quint8 details);

// Sends Open for `path` to an application readerApplication made, without
// waiting: its child reads the document, and draws ahead, meanwhile.
void openAheadIn(PublisherApplication& application, const QString& path);

// The pictures lying whole in a document that cannot be read, found by a
// child of their own.
Result<std::unique_ptr<SalvagedPictures>> salvagedPictures(std::unique_ptr<ReaderConnection> connection,
                                                           Clipboard& clipboard, EventLoop& loop,
                                                           const ReaderLimits& limits, const QString& path);

} // namespace glintmark::reader
