/*
 * Hashes and verifies operator passwords in libsodium's Argon2id string format at the interactive
 * cost limits, while still accepting stored plain text. VerifyPassword chooses the comparison
 * through IsPasswordHash.
 */
#include "security/password_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace velmora {

namespace {

void initSodium()
{
    // sodium_init runs only on the first call. A failure is remembered, and every later call
    // throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QString HashPassword(const QString &password)
{
    initSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString &stored)
{
    // crypto_pwhash_STRBYTES counts the terminating NUL, so a well-formed hash string is always
    // shorter than it; longer text is treated as plain.
    if (!stored.startsWith(QLatin1String("$argon2")) || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    initSodium();
    // needs_rehash answers -1 for a text that is not a well-formed hash string.
    const QByteArray latin = stored.toLatin1();
    return crypto_pwhash_str_needs_rehash(latin.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

bool VerifyPassword(const QString &stored, const QString &typed)
{
    if (!IsPasswordHash(stored))
        return stored == typed;
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) == 0;
}

} // namespace velmora
