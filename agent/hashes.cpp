/*
 * Computes the digests used for wallet checksums, each returned as Bytes. Three of the functions
 * only choose an algorithm for digest(), which calls Qt; blake256 calls the separate Blake256
 * class and copies its result.
 */
#include "agent/hashes.h"

#include "src/rigconfig/blake256.h"

#include <QByteArrayView>
#include <QCryptographicHash>

namespace {

Bytes digest(std::span<const std::uint8_t> data, QCryptographicHash::Algorithm algorithm)
{
    const QByteArray out =
        QCryptographicHash::hash(QByteArrayView(data.data(), qsizetype(data.size())), algorithm);
    // QByteArray holds char, so the copy converts each element back to an unsigned byte.
    return Bytes(out.begin(), out.end());
}

} // namespace

Bytes sha256(std::span<const std::uint8_t> data)
{
    return digest(data, QCryptographicHash::Sha256);
}

Bytes keccak256(std::span<const std::uint8_t> data)
{
    return digest(data, QCryptographicHash::Keccak_256);
}

Bytes blake2b256(std::span<const std::uint8_t> data)
{
    return digest(data, QCryptographicHash::Blake2b_256);
}

Bytes blake256(std::span<const std::uint8_t> data)
{
    const Blake256::Digest digest = Blake256::hash(data);
    return Bytes(digest.begin(), digest.end());
}
