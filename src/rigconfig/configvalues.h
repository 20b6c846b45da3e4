#pragma once

#include <QString>
#include <QStringList>

// The value lists the settings window offers, in one place: coins, pools per
// coin, dual pools, fan and temperature presets, intensities. A value a rig
// sends that is not on a list is still shown and sent back as it is.
namespace ConfigValues {

// Main coins, in the order the operator sees them.
const QStringList& mainCoins();
// Second coins of dual mining.
const QStringList& secondCoins();
// Coins whose rigs can mine a second coin.
bool isDualCapable(const QString& coin);
// ETH, ETC and ETP: their pool column takes an own address with its port.
bool takesOwnPool(const QString& coin);
// The pools offered for a main coin; empty for an unknown coin.
const QStringList& pools(const QString& coin);
// Dual pools, each naming its second coin in front of "-".
const QStringList& dualPools();
// The second coin a dual pool mines ("LBR-cc矿池" mines LBC); empty when unknown.
QString dualPoolCoin(const QString& dualPool);
// The cc pools, where the dual wallet holds an account name.
bool isAccountPool(const QString& dualPool);

// Fan presets of AMD rigs (the first is the default) and temperature limits of NVIDIA rigs.
const QStringList& amdFanPresets();
const QStringList& nvidiaTempLimits();
// ZEC intensities, "0级" ... "8级" with "6级（默认）".
const QStringList& intensities();
inline const QString DefaultWeight = QStringLiteral("30");
// A dual weight as it must be written: a whole number from 1 to 99, no sign or leading zero.
bool isDualWeight(const QString& text);

// The coin name a ZEC rig's miner goes by: "ZECA" on AMD, "ZECN" on NVIDIA.
QString minerCoin(const QString& coin, const QString& card);
// XMR runs on AMD cards only.
bool coinFitsCard(const QString& coin, const QString& card);

} // namespace ConfigValues
