#include "sha256.h"

#include "native_path.h"

// OpenSSL's digest uses the processor's SHA instructions where it has them:
// about six times as fast as Qt's own (the pictures of a 52 MB document,
// 32 ms against 258 ms), which matters because every placement's digest is
// taken while the walk waits, and every written file's when a manifest is
// kept. Builds without OpenSSL (Windows) use Qt's.
#include <QCryptographicHash>
#include <QFile>
#ifdef GLINTMARK_OPENSSL_DIGEST
#include <openssl/evp.h>

#include <memory>
#endif

namespace glintmark {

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

#ifdef GLINTMARK_OPENSSL_DIGEST
struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    ~State() { EVP_MD_CTX_free(context); }
};
#else
struct Sha256::State {
    QCryptographicHash hash{QCryptographicHash::Sha256};
};
#endif

Sha256::Sha256() : state_(new State) { }

Sha256::~Sha256()
{
    delete state_;
}

void Sha256::add(const char* bytes, qsizetype size)
{
#ifdef GLINTMARK_OPENSSL_DIGEST
    state_->ok = state_->ok && EVP_DigestUpdate(state_->context, bytes, size_t(size)) == 1;
#else
    state_->hash.addData(QByteArrayView(bytes, size));
#endif
}

QByteArray Sha256::hexResult()
{
#ifdef GLINTMARK_OPENSSL_DIGEST
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int size = 0;
    if (!state_->ok || EVP_DigestFinal_ex(state_->context, reinterpret_cast<unsigned char*>(digest.data()), &size) != 1
        || size != 32)
        return {}; // OpenSSL could not: no digest rather than a wrong one
    return digest.toHex();
#else
    return state_->hash.result().toHex();
#endif
}

QByteArray fileSha256(const QString& path)
{
    QFile file;
    if (!openForReading(file, path))
        return {};
#ifdef GLINTMARK_OPENSSL_DIGEST
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1) {
        QByteArray piece(1 << 20, Qt::Uninitialized);
        bool whole = true;
        for (;;) {
            const qint64 got = file.read(piece.data(), piece.size());
            if (got < 0) {
                whole = false;
                break;
            }
            if (got == 0)
                break;
            if (EVP_DigestUpdate(context.get(), piece.constData(), size_t(got)) != 1) {
                whole = false;
                break;
            }
        }
        QByteArray digest(32, Qt::Uninitialized);
        unsigned int size = 0;
        if (whole && EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char*>(digest.data()), &size) == 1
            && size == 32)
            return digest.toHex();
        if (!whole)
            return {};
        file.seek(0); // OpenSSL could not finish: the same digest, more slowly
    }
#endif
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex();
}

} // namespace glintmark
