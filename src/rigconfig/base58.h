#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

// Base58 decoding for wallet checks: Bitcoin's (a big number, a leading '1'
// per leading zero byte) and Monero's block form (8-byte blocks as 11
// characters). Both refuse input over MaxDecodeLength characters: the callers
// check each coin's exact length first, this is the decoder's own guard.
namespace Base58 {

inline constexpr qsizetype MaxDecodeLength = 128;

// The bytes of a Bitcoin Base58 text; nullopt for a character outside the
// alphabet, an empty or an over-long text.
std::optional<QByteArray> decodeBitcoin(QStringView text);

// The bytes of a Monero block Base58 text; nullopt for a character outside the
// alphabet, a last block of an impossible length (1, 4 or 8 characters), a
// block whose value does not fit its bytes, an empty or an over-long text.
std::optional<QByteArray> decodeMonero(QStringView text);

} // namespace Base58
