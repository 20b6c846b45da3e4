#include "agent/hashes.h"

#include <QByteArrayView>
#include <QCryptographicHash>

namespace {

Bytes digest(std::span<const std::uint8_t> data, QCryptographicHash::Algorithm algorithm)
{
    const QByteArray out =
        QCryptographicHash::hash(QByteArrayView(data.data(), qsizetype(data.size())), algorithm);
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
