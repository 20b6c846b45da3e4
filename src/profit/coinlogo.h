#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The coins' pictures, drawn here: the coin's letters in white on a disc of
// its colour. The colours are the coins' colours everywhere in the profit
// tools (ZEC red, ETH blue, ETC green).
namespace CoinLogo {

QColor colour(const QString& coin);
// A square picture of `size` pixels (device-independent), sharp on high-DPI screens.
QPixmap picture(const QString& coin, int size);

} // namespace CoinLogo
