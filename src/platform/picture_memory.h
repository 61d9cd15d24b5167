#pragma once
// Pictures pass through buffers of megabytes, one after another. By default
// the C library maps each such buffer afresh and gives it back when freed, so
// every picture pays a page fault per page touched (costly, above all in a
// virtual machine). Called once at start-up, this keeps freed memory for the
// next picture instead; the program's memory stays at its largest picture's.

#include <QtGlobal>

namespace glintmark {

void keepFreedMemoryForPictures();

// Gives what was kept back to the system: a reader does so between
// documents, so that one waiting for its next document holds little.
void returnFreedMemory();

// The machine's memory in bytes; 0 when it cannot be told.
qint64 physicalMemoryBytes();

} // namespace glintmark
