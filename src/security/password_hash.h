#pragma once

#include <QString>

namespace velmora {

// Operator passwords are kept as Argon2id hashes (libsodium's crypto_pwhash_str format). Older account
// sets hold them as plain text; those still compare, and the login replaces them by a hash.

// A fresh salted hash of the password exactly as given (no trimming; an empty password is allowed).
QString HashPassword(const QString &password);

// True when the stored value is a hash this program can verify, false for a plain-text password.
bool IsPasswordHash(const QString &stored);

// Compares a typed password with a stored value, exactly and case-sensitively: against the hash when
// the value is one, character for character otherwise.
bool VerifyPassword(const QString &stored, const QString &typed);

} // namespace velmora
