#pragma once
// Why a reader stopped while it read a document, in the words the document's
// one report gives: a crash on its contents, an end from outside, or the
// file changing under the reader.

#include "platform/run_error.h"

#include <QString>

namespace glintmark::built_in {

// "The built-in reader stopped while reading "<document>": <why>".
RunError readerStopped(const QString& document, const QString& why);

// A signal that ends a process from outside, rather than the process
// faulting on what it read, is told as such.
QString crashReason(int signalNumber);

// The fault of a mapped file cut short under its reader.
bool isBusError(int signalNumber);

// A file changed under the reader's reading of it.
QString changedWhileRead(int signalNumber);

} // namespace glintmark::built_in
