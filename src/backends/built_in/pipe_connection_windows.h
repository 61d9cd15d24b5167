#pragma once
// A reader process on Windows: the Windows layer's child process, with its
// standard input and output on pipes of its own, as a reader connection.

#include "reader_connection.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace glintmark::built_in {

// The reader started; nothing, and why, when it cannot be.
std::unique_ptr<ReaderConnection> launchOverPipes(const QString& program, const QStringList& arguments, QString& error);

} // namespace glintmark::built_in
