#pragma once
// SHA-256 digests: a picture's stored bytes are known by theirs (the
// manifest gives it, and --unique and salvage compare by it), and a written
// file by its own (the manifest records it, --resume checks it).

#include <QByteArray>
#include <QString>

namespace glintmark {

// The raw 32 bytes.
QByteArray sha256Of(const QByteArray& bytes);

// A digest taken piece by piece, as bytes go by.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void add(const char* bytes, qsizetype size);
    // In hexadecimal, as fileSha256 gives it; empty when it could not be taken.
    QByteArray hexResult();

private:
    struct State;
    State* state_;
};
// A file's digest in hexadecimal, read in pieces; empty when it cannot be read.
QByteArray fileSha256(const QString& path);

} // namespace glintmark
