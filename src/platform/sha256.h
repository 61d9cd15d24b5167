#pragma once
// SHA-256 digests: a picture's stored bytes are known by theirs (the
// manifest gives it, and --unique and salvage compare by it), and a written
// file by its own (the manifest records it, --resume checks it).

#include <QByteArray>
#include <QString>

namespace glintmark {

// The raw 32 bytes.
QByteArray sha256Of(const QByteArray& bytes);
// A file's digest in hexadecimal, read in pieces; empty when it cannot be read.
QByteArray fileSha256(const QString& path);

} // namespace glintmark
