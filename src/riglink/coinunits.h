#pragma once

#include <QStringView>

#include <array>

// The main coins, in the order the status bar shows them, with the unit rigs
// report their hashrate in. What the farm's totals and its metrics agree on.
struct CoinUnit {
    const char16_t* coin;
    const char16_t* unit;
};

inline constexpr std::array<CoinUnit, 6> MainCoinUnits = {{
    {u"ZEC", u"H/s"},
    {u"ETH", u"Mh/s"},
    {u"ETC", u"Mh/s"},
    {u"XMR", u"H/s"},
    {u"ETP", u"Mh/s"},
    {u"BTG", u"H/s"},
}};

// The unit of a main coin; empty for any other text.
inline QStringView unitOfCoin(QStringView coin)
{
    for (const CoinUnit& known : MainCoinUnits) {
        if (coin == QStringView(known.coin))
            return known.unit;
    }
    return {};
}
