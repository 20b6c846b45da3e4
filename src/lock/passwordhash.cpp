#include "lock/passwordhash.h"

#include <QByteArray>

#include <sodium.h>

namespace {

// Interactive limits: about 64 MiB and two passes, the libsodium baseline
// for a password typed by a person. One run takes longer than a frame, so
// callers on the GUI thread use RestorePassword's queued forms.
constexpr unsigned long long OpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t MemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

bool sodiumReady()
{
    // Thread-safe once-only initialisation; sodium_init() may be called again but need not be.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// UTF-8 bytes of a password, wiped when no longer needed.
class SecretBytes {
public:
    explicit SecretBytes(const QString& text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    const char* data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

// A stored form as libsodium wants it: NUL-terminated within crypto_pwhash_STRBYTES.
bool toHashBuffer(const QString& stored, char (&buffer)[crypto_pwhash_STRBYTES])
{
    const QByteArray bytes = stored.toLatin1();
    if (bytes.size() >= qsizetype(crypto_pwhash_STRBYTES) || bytes.contains('\0'))
        return false;
    sodium_memzero(buffer, sizeof buffer);
    std::copy(bytes.cbegin(), bytes.cend(), buffer);
    return true;
}

} // namespace

namespace PasswordHash {

QString make(const QString& password)
{
    if (!sodiumReady())
        return {};
    const SecretBytes secret(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, secret.data(), secret.size(), OpsLimit, MemLimit) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool isHashed(const QString& stored)
{
    return stored.startsWith(u"$argon2id$") || stored.startsWith(u"$argon2i$");
}

bool matches(const QString& stored, const QString& password)
{
    char buffer[crypto_pwhash_STRBYTES];
    if (!sodiumReady() || !isHashed(stored) || !toHashBuffer(stored, buffer))
        return false;
    const SecretBytes secret(password);
    return crypto_pwhash_str_verify(buffer, secret.data(), secret.size()) == 0;
}

bool needsRehash(const QString& stored)
{
    char buffer[crypto_pwhash_STRBYTES];
    if (!sodiumReady() || !toHashBuffer(stored, buffer))
        return false;
    return crypto_pwhash_str_needs_rehash(buffer, OpsLimit, MemLimit) == 1;
}

bool equalPlain(const QString& a, const QString& b)
{
    if (!sodiumReady())
        return false;
    // Digests of equal length, so the comparison says nothing about either text's length.
    unsigned char digestA[crypto_generichash_BYTES];
    unsigned char digestB[crypto_generichash_BYTES];
    const SecretBytes bytesA(a);
    const SecretBytes bytesB(b);
    crypto_generichash(digestA, sizeof digestA, reinterpret_cast<const unsigned char*>(bytesA.data()),
                       bytesA.size(), nullptr, 0);
    crypto_generichash(digestB, sizeof digestB, reinterpret_cast<const unsigned char*>(bytesB.data()),
                       bytesB.size(), nullptr, 0);
    return sodium_memcmp(digestA, digestB, sizeof digestA) == 0;
}

} // namespace PasswordHash
