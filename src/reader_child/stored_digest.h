#pragma once
// The SHA-256 digest a picture's stored bytes are known by (the manifest
// gives it, and --unique and salvage compare by it).

#include <QByteArray>

namespace glintmark::reader {

QByteArray sha256Of(const QByteArray& bytes);

} // namespace glintmark::reader
