#pragma once

#include <QByteArray>
#include <QString>

// Wallet addresses of every coin, built from their published formats by the
// tests' own encoders (written apart from the product's decoders).
namespace TestAddresses {

extern const QByteArray Alphabet; // Base58
QString bitcoinBase58(const QByteArray& bytes);
QString base58Check(const QByteArray& body);
// Monero: 8-byte blocks as 11 characters, a shorter last block as fewer.
QString moneroBase58(const QByteArray& bytes);
QString moneroAddress(char network, const QByteArray& keys, bool goodChecksum = true);
// A Monero address whose block `block` is spelled as its value plus
// 2^(8 * size): the same bytes if the overflow went unnoticed. Empty when
// the keys do not allow it.
QString moneroOverflow(char network, const QByteArray& keys, int block);
QString eip55(const QByteArray& address);
QString siaAddress(const QByteArray& unlockHash);
// BLAKE-256 is the product's own (tested against published vectors); the
// checksum is its first four bytes, applied twice, over prefix + hash.
QString decredAddress(const QByteArray& prefix, const QByteArray& hash, bool goodChecksum = true);
// Fixed payloads: n bytes start, start + step, ...
QByteArray bytes(int n, int start, int step);

// A valid address of a main coin (ZEC, BTG, ETH, ETC, ETP, XMR) or second
// coin (SC, DCR); seed picks one of many.
QString validWallet(const QString& coin, int seed = 1);

} // namespace TestAddresses
