#include "stored_digest.h"

// OpenSSL's digest uses the processor's SHA instructions where it has them:
// about six times as fast as Qt's own (the pictures of a 52 MB document,
// 32 ms against 258 ms), which matters because every placement's digest is
// taken while the walk waits. Builds without OpenSSL (Windows) use Qt's.
#include <QCryptographicHash>
#ifdef GLINTMARK_OPENSSL_DIGEST
#include <openssl/evp.h>
#endif

namespace glintmark::reader {

QByteArray sha256Of(const QByteArray& bytes)
{
#ifdef GLINTMARK_OPENSSL_DIGEST
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int size = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), reinterpret_cast<unsigned char*>(digest.data()), &size,
                   EVP_sha256(), nullptr)
            == 1
        && size == 32)
        return digest;
        // OpenSSL could not (it has no memory): the same digest, more slowly.
#endif
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace glintmark::reader
