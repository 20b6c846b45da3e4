#pragma once

#include <QString>

// The one-way form of the restore password: libsodium's Argon2id string
// (salted, and it names its own limits, so older forms keep verifying).
// Every function here is safe to call from any thread.
namespace PasswordHash {

// The one-way form; empty when it cannot be made (no random source, out of memory).
QString make(const QString& password);
// True for a one-way form, false for a clear text written by an older version.
bool isHashed(const QString& stored);
// True when password is the one behind the one-way form.
bool matches(const QString& stored, const QString& password);
// True when the one-way form was made with weaker limits than make() uses now.
bool needsRehash(const QString& stored);
// Compares two clear texts in constant time.
bool equalPlain(const QString& a, const QString& b);

} // namespace PasswordHash
