#include "rigconfig/walletcheck.h"

#include "rigconfig/base58.h"
#include "rigconfig/blake256.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cstdint>
#include <optional>

using namespace Qt::StringLiterals;

namespace WalletCheck {
namespace {

// The longest address of any coin here (XMR, 95 characters); anything longer
// is refused before it is looked at further.
constexpr qsizetype MaxAddressLength = 95;

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool isHex(QStringView text)
{
    for (const QChar c : text)
        if (!isHexDigit(c))
            return false;
    return true;
}

QByteArray hash(QByteArrayView data, QCryptographicHash::Algorithm algorithm)
{
    return QCryptographicHash::hash(data, algorithm);
}

QByteArray blake256(QByteArrayView data)
{
    const Blake256::Digest digest =
        Blake256::hash({reinterpret_cast<const std::uint8_t*>(data.data()), std::size_t(data.size())});
    return QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size()));
}

// Base58Check: the decoded bytes are version + payload + the first four bytes
// of double SHA-256 over version + payload. The version and payload bytes,
// or nullopt when the text does not decode, has the wrong size or checksum.
std::optional<QByteArray> base58Check(QStringView text, qsizetype bodySize)
{
    const std::optional<QByteArray> bytes = Base58::decodeBitcoin(text);
    if (!bytes || bytes->size() != bodySize + 4)
        return std::nullopt;
    const QByteArray body = bytes->first(bodySize);
    const QByteArray digest = hash(hash(body, QCryptographicHash::Sha256), QCryptographicHash::Sha256);
    if (digest.first(4) != bytes->sliced(bodySize))
        return std::nullopt;
    return body;
}

// ZEC transparent: 2-byte version ("t1" P2PKH, "t3" P2SH) + 20-byte hash.
bool isZecWallet(const QString& address)
{
    if (address.size() != 35)
        return false;
    const std::optional<QByteArray> body = base58Check(address, 22);
    return body && body->at(0) == char(0x1C) && (body->at(1) == char(0xB8) || body->at(1) == char(0xBD));
}

// BTG: version 38 (P2PKH, "G") or 23 (P2SH, "A") + 20-byte hash.
bool isBtgWallet(const QString& address)
{
    if (address.size() != 34)
        return false;
    const std::optional<QByteArray> body = base58Check(address, 21);
    return body && (body->at(0) == char(38) || body->at(0) == char(23));
}

// ETH and ETC: "0x" + 40 hex digits; mixed case must be the EIP-55 checksum:
// a letter is upper case where the Keccak-256 of the lower-case hex text has
// a nibble of 8 or more.
bool isEthWallet(const QString& address)
{
    if (address.size() != 42 || !address.startsWith(u"0x"))
        return false;
    const QStringView digits = QStringView(address).sliced(2);
    if (!isHex(digits))
        return false;
    bool hasLower = false;
    bool hasUpper = false;
    for (const QChar c : digits) {
        hasLower |= c.unicode() >= u'a' && c.unicode() <= u'f';
        hasUpper |= c.unicode() >= u'A' && c.unicode() <= u'F';
    }
    if (!hasLower || !hasUpper)
        return true;
    const QByteArray lower = digits.toLatin1().toLower();
    const QByteArray digest = hash(lower, QCryptographicHash::Keccak_256);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const char16_t c = digits[i].unicode();
        if (c <= u'9')
            continue;
        const int nibble = (static_cast<unsigned char>(digest[i / 2]) >> (i % 2 == 0 ? 4 : 0)) & 0x0F;
        const bool upper = c >= u'A' && c <= u'F';
        if (upper != (nibble >= 8))
            return false;
    }
    return true;
}

// ETP (Metaverse): Base58Check like Bitcoin's, version 50 ("M") + a 20-byte
// hash.
bool isEtpWallet(const QString& address)
{
    if (address.size() != 34)
        return false;
    const std::optional<QByteArray> body = base58Check(address, 21);
    return body && body->at(0) == char(50);
}

// XMR: 69 bytes in Monero's block Base58 (95 characters): network byte 18
// (standard, "4") or 42 (subaddress, "8"), the public spend and view keys (32
// bytes each), then the first four bytes of Keccak-256 over the 65 before.
bool isXmrWallet(const QString& address)
{
    if (address.size() != 95)
        return false;
    const std::optional<QByteArray> bytes = Base58::decodeMonero(address);
    if (!bytes || bytes->size() != 69)
        return false;
    if (bytes->at(0) != char(18) && bytes->at(0) != char(42))
        return false;
    const QByteArray digest = hash(bytes->first(65), QCryptographicHash::Keccak_256);
    return digest.first(4) == bytes->sliced(65);
}

// SC: 76 hex digits, a 32-byte unlock hash and the first six bytes of its
// BLAKE2b-256.
bool isScWallet(const QString& address)
{
    if (address.size() != 76 || !isHex(address))
        return false;
    const QByteArray bytes = QByteArray::fromHex(address.toLatin1());
    if (bytes.size() != 38)
        return false;
    const QByteArray digest = hash(bytes.first(32), QCryptographicHash::Blake2b_256);
    return digest.first(6) == bytes.sliced(32);
}

// DCR: Base58 of a 2-byte network prefix, a 20-byte hash and the first four
// bytes of BLAKE-256 applied twice to the 22 before. Mainnet P2PKH (07 3F,
// "Ds") and P2SH (07 1A, "Dc") only: wallets hand out "Ds" to receive with;
// the other mainnet kinds ("De" and "DS" for ed25519 and Schnorr keys, "Dk"
// for a whole public key) are not what a miner is paid to, testnet ("Ts")
// neither.
bool isDcrWallet(const QString& address)
{
    if (address.size() != 35)
        return false;
    const std::optional<QByteArray> bytes = Base58::decodeBitcoin(address);
    if (!bytes || bytes->size() != 26)
        return false;
    const QByteArray body = bytes->first(22);
    if (body.at(0) != char(0x07) || (body.at(1) != char(0x3F) && body.at(1) != char(0x1A)))
        return false;
    return blake256(blake256(body)).first(4) == bytes->sliced(22);
}

} // namespace

bool isMainWallet(const QString& coin, const QString& address)
{
    if (address.size() > MaxAddressLength)
        return false;
    if (coin == u"ZEC")
        return isZecWallet(address);
    if (coin == u"BTG")
        return isBtgWallet(address);
    if (coin == u"ETH" || coin == u"ETC")
        return isEthWallet(address);
    if (coin == u"ETP")
        return isEtpWallet(address);
    if (coin == u"XMR")
        return isXmrWallet(address);
    return false;
}

bool isSecondWallet(const QString& coin, const QString& address)
{
    if (address.size() > MaxAddressLength)
        return false;
    if (coin == u"SC")
        return isScWallet(address);
    if (coin == u"DCR")
        return isDcrWallet(address);
    return false; // LBC and PASC: an account name on a cc pool
}

bool isPoolAccount(const QString& account)
{
    if (account.isEmpty() || account.size() > 32 || !isAsciiLetterOrDigit(account.front()))
        return false;
    for (const QChar c : account)
        if (!isAsciiLetterOrDigit(c) && c != u'_' && c != u'-' && c != u'.')
            return false;
    return true;
}

} // namespace WalletCheck
