/*
 * Builds wallet addresses for tests, mainly by joining a payload to its checksum and spelling the
 * result as text. validWallet() picks the format by coin, fills a payload from bytes() and passes
 * it to that format's encoder. The goodChecksum flags and moneroOverflow() instead spoil an
 * address in one defined way. No function keeps state, so equal arguments give equal addresses.
 */
#include "support/testaddresses.h"

#include "rigconfig/blake256.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace TestAddresses {

// A character's position is its digit value, so the order matters: '1' is 0 and 'z' is 57.
const QByteArray Alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"_ba;

// The test's own encoders, written apart from the product's decoders: a big
// number divided by 58 digit by digit.
QString bitcoinBase58(const QByteArray& bytes)
{
    // Leading zero bytes add nothing to the number's value, so they are counted here and written
    // as one '1' each at the end.
    qsizetype zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0)
        ++zeros;
    QByteArray number = bytes.sliced(zeros);
    QByteArray digits;
    // Each pass divides the number by 58 and yields one digit, lowest first. Bytes {1, 0} are 256
    // = 4 * 58 + 24, giving 'R', then 4 gives '5': "5R".
    while (!number.isEmpty()) {
        QByteArray quotient;
        int remainder = 0;
        for (const char byte : number) {
            const int value = remainder * 256 + static_cast<unsigned char>(byte);
            // Leading zeros of the quotient are dropped; without that the number would never
            // become empty and the loop would not end.
            if (!quotient.isEmpty() || value / 58 != 0)
                quotient.append(char(value / 58));
            remainder = value % 58;
        }
        digits.prepend(Alphabet[remainder]);
        number = quotient;
    }
    return QString::fromLatin1(QByteArray(zeros, '1') + digits);
}

QString base58Check(const QByteArray& body)
{
    const QByteArray once = QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    const QByteArray twice = QCryptographicHash::hash(once, QCryptographicHash::Sha256);
    // The checksum is the first four bytes of SHA-256 applied twice.
    return bitcoinBase58(body + twice.first(4));
}

// Monero: 8-byte blocks as 11 characters, a last block of n bytes as
// {0, 2, 3, 5, 6, 7, 9, 10, 11}[n].
QString moneroBase58(const QByteArray& bytes)
{
    static const int Chars[] = {0, 2, 3, 5, 6, 7, 9, 10, 11};
    QByteArray text;
    for (qsizetype start = 0; start < bytes.size(); start += 8) {
        const QByteArray block = bytes.mid(start, 8);
        quint64 value = 0;
        for (const char byte : block)
            value = value * 256 + static_cast<unsigned char>(byte);
        QByteArray chars;
        // The count is fixed by the block's size, not by its value, so small values are padded
        // with '1': a single zero byte becomes "11".
        for (int i = 0; i < Chars[block.size()]; ++i) {
            chars.prepend(Alphabet[int(value % 58)]);
            value /= 58;
        }
        text += chars;
    }
    return QString::fromLatin1(text);
}

QString moneroAddress(char network, const QByteArray& keys, bool goodChecksum)
{
    const QByteArray body = char(network) + keys;
    // Keccak_256 pads differently from Sha3_256, so the two cannot be swapped. With 64 key bytes
    // the whole is 1 + 64 + 4 = 69 bytes: eight full blocks and one of 5, or 8 * 11 + 7 = 95
    // characters.
    QByteArray check = QCryptographicHash::hash(body, QCryptographicHash::Keccak_256).first(4);
    if (!goodChecksum)
        check[0] = char(check[0] ^ 0x01);
    return moneroBase58(body + check);
}

// A Monero address whose block `block` (of `size` bytes) is spelled as its
// value plus 2^(8 * size): the same bytes if the overflow went unnoticed.
QString moneroOverflow(char network, const QByteArray& keys, int block)
{
    const QByteArray body = char(network) + keys;
    const QByteArray full = body + QCryptographicHash::hash(body, QCryptographicHash::Keccak_256).first(4);
    QString text = moneroBase58(full);
    const QByteArray bytes = full.mid(block * 8, 8);
    const qsizetype chars = bytes.size() == 8 ? 11 : 7; // 8 or 5 bytes
    // A leading byte of 1 adds 2^(8 * size) to the block's value.
    QString spelled = bitcoinBase58(char(1) + bytes);
    // A 5-byte block always fits, as 2^41 is below 58^7. An 8-byte block fits only when its value
    // plus 2^64 stays below 58^11, so high values are refused.
    if (spelled.size() > chars)
        return QString(); // does not fit: the caller's keys are unsuitable
    spelled.prepend(QString(chars - spelled.size(), u'1'));
    text.replace(block * 11, chars, spelled);
    return text;
}

QString eip55(const QByteArray& address)
{
    const QByteArray lower = address.toHex();
    // The hash is taken over the lowercase hex text, not over the address bytes.
    const QByteArray hash = QCryptographicHash::hash(lower, QCryptographicHash::Keccak_256).toHex();
    QString text = u"0x"_s;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        // A hash digit of 8 or more turns the address digit at the same position to upper case; 0
        // to 9 have no case and stay.
        const bool upper = QByteArray("89abcdef").contains(hash[i]);
        const QChar digit = QLatin1Char(lower[i]);
        text += upper ? digit.toUpper() : digit;
    }
    return text;
}

QString siaAddress(const QByteArray& unlockHash)
{
    // 32 bytes of hash and 6 of checksum give 76 hex digits.
    return QString::fromLatin1(
        (unlockHash + QCryptographicHash::hash(unlockHash, QCryptographicHash::Blake2b_256).first(6))
            .toHex());
}

QString decredAddress(const QByteArray& prefix, const QByteArray& hash, bool goodChecksum)
{
    const auto blake256 = [](const QByteArray& data) {
        const Blake256::Digest digest =
            Blake256::hash({reinterpret_cast<const std::uint8_t*>(data.data()), std::size_t(data.size())});
        return QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size()));
    };
    const QByteArray body = prefix + hash;
    QByteArray check = blake256(blake256(body)).first(4);
    if (!goodChecksum)
        check[0] = char(check[0] ^ 0x01);
    return bitcoinBase58(body + check);
}

// Fixed payloads: n bytes start, start + step, ...
QByteArray bytes(int n, int start, int step)
{
    QByteArray out;
    // Values wrap at 256: start 250 with step 7 gives 250, 1, 8.
    for (int i = 0; i < n; ++i)
        out.append(char((start + i * step) & 0xFF));
    return out;
}

QString validWallet(const QString& coin, int seed)
{
    // Payload bytes wrap, so seeds that differ by 256 give the same address. ETH and ETC share one
    // address for the same seed, and an unknown coin gives an empty string.
    const QByteArray hash = bytes(20, seed, 7);
    if (coin == u"ZEC")
        return base58Check(QByteArray("\x1C\xB8", 2) + hash);
    if (coin == u"BTG")
        return base58Check(char(38) + hash);
    if (coin == u"ETH" || coin == u"ETC")
        return eip55(hash);
    if (coin == u"ETP")
        return base58Check(char(50) + hash);
    if (coin == u"XMR")
        return moneroAddress(18, bytes(64, seed, 3));
    if (coin == u"SC")
        return siaAddress(bytes(32, seed, 5));
    if (coin == u"DCR")
        return decredAddress(QByteArray::fromHex("073f"), bytes(20, seed, 11));
    return {};
}

} // namespace TestAddresses
