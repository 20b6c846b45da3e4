/*
 * Serves the value lists of the settings window and the small rules that tie coin, card and pool
 * together. The list functions build a local static on first use and return a reference to it, so
 * callers share one copy. The rules compare exact text, so a coin has to be spelled as in the
 * lists. dualPoolCoin and isAccountPool read their answer out of the pool's name, which makes the
 * spelling of the dualPools entries part of the logic.
 */
#include "rigconfig/configvalues.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace ConfigValues {

const QStringList& mainCoins()
{
    static const QStringList coins = {u"ZEC"_s, u"BTG"_s, u"ETH"_s, u"ETC"_s, u"ETP"_s, u"XMR"_s};
    return coins;
}

const QStringList& secondCoins()
{
    static const QStringList coins = {u"SC"_s, u"DCR"_s, u"LBC"_s, u"PASC"_s};
    return coins;
}

bool isDualCapable(const QString& coin)
{
    return coin == u"ETH" || coin == u"ETC";
}

bool takesOwnPool(const QString& coin)
{
    return coin == u"ETH" || coin == u"ETC" || coin == u"ETP";
}

const QStringList& pools(const QString& coin)
{
    static const QHash<QString, QStringList> lists = {
        {u"ZEC"_s,
         {u"ZEC星火新地址"_s, u"ZEC星火旧地址"_s, u"ZEC鱼池-cn"_s, u"ZECD池-cn"_s, u"ZEC蚂蚁-cn"_s,
          u"ZECUUPOOL"_s}},
        {u"BTG"_s,
         {u"BTG官方-eu"_s, u"BTG官方-asia"_s, u"BTGbtgmine-eu"_s, u"BTGbtgmine-asia"_s, u"BTGbtgmine-us"_s,
          u"BTGminingspeed"_s, u"BTGUUPOOL"_s, u"BTGVVPOOL"_s}},
        {u"ETH"_s, {u"星火广东"_s, u"星火华北"_s, u"鱼池ETH"_s, u"D池上海"_s, u"D池北京"_s, u"币池"_s}},
        {u"ETC"_s, {u"鱼池ETC"_s, u"91池ETC"_s, u"UU池ETC"_s}},
        {u"ETP"_s, {u"UU池ETP"_s}},
        {u"XMR"_s,
         {u"dwarfpool-eu"_s, u"crypto"_s, u"dwarfpool-usa"_s, u"minergate"_s, u"bi-chi"_s, u"MoneroPool"_s}},
    };
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const QStringList none;
    const auto it = lists.constFind(coin);
    return it == lists.cend() ? none : *it;
}

const QStringList& dualPools()
{
    static const QStringList pools = {u"DCR-cc矿池"_s, u"DCR-UU矿池"_s, u"SC-sia矿池"_s, u"SC-nano矿池"_s,
                                      u"SC-鱼池"_s,    u"LBR-cc矿池"_s, u"PASC-cc矿池"_s};
    return pools;
}

QString dualPoolCoin(const QString& dualPool)
{
    // Without this test a text such as "foo-bar" would come back as the coin "foo".
    if (!dualPools().contains(dualPool))
        return {};
    // The part before the first "-": "SC-nano矿池" gives "SC".
    const QString prefix = dualPool.section(u'-', 0, 0);
    return prefix == u"LBR" ? u"LBC"_s : prefix; // the pool list spells LBRY's coin "LBR"
}

bool isAccountPool(const QString& dualPool)
{
    // Tests the ending only; the name need not be on the dualPools list.
    return dualPool.endsWith(u"-cc矿池");
}

const QStringList& amdFanPresets()
{
    static const QStringList presets = {u"驱动自控"_s,
                                        u"最高温度=80,最低转速=40"_s,
                                        u"最高温度=75,最低转速=45"_s,
                                        u"最高温度=70,最低转速=50"_s,
                                        u"最高温度=70,最低转速=60"_s,
                                        u"最高温度=70,最低转速=70"_s,
                                        u"最高温度=70,最低转速=90"_s,
                                        u"最高温度=70,最低转速=100"_s};
    return presets;
}

const QStringList& nvidiaTempLimits()
{
    static const QStringList limits = {u"最高温度=60"_s, u"最高温度=65"_s, u"最高温度=70"_s, u"最高温度=75"_s,
                                       u"最高温度=80"_s, u"最高温度=85"_s, u"最高温度=90"_s};
    return limits;
}

const QStringList& intensities()
{
    static const QStringList levels = {u"0级"_s, u"1级"_s,         u"2级"_s, u"3级"_s, u"4级"_s,
                                       u"5级"_s, u"6级（默认）"_s, u"7级"_s, u"8级"_s};
    return levels;
}

bool isDualWeight(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt also reads "+5" and "05" as 5; comparing with the number written back as "5" turns
    // both away.
    return ok && value >= 1 && value <= 99 && text == QString::number(value);
}

QString minerCoin(const QString& coin, const QString& card)
{
    // For ZEC, a card other than "N", an empty one included, gives "ZECA".
    if (coin == u"ZEC")
        return card == u"N" ? u"ZECN"_s : u"ZECA"_s;
    return coin;
}

bool coinFitsCard(const QString& coin, const QString& card)
{
    // Just the pair XMR and "N" is refused; an empty card passes.
    return coin != u"XMR" || card != u"N";
}

} // namespace ConfigValues
