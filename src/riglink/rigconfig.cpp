/*
 * Ties the keys of a configuration record to the string members of RigConfig through two tables of
 * member pointers. The ordered list fixes what is sent and in which order; the hash, derived from
 * it, holds what a rig's record may fill. Reading a record looks each parsed key up in that hash,
 * and merging two configurations walks the same hash, so the worker name passes through neither.
 */
#include "riglink/rigconfig.h"

#include "riglink/protocol.h"

#include <QHash>

namespace {

using Field = QString RigConfig::*;

struct Key {
    QString name;
    Field field;
};

// The order of the sent record; pool and ddpool come only from rigs.
const QList<Key>& sentKeys()
{
    static const QList<Key> keys = {
        {QStringLiteral("miner"), &RigConfig::miner},       {QStringLiteral("wallet"), &RigConfig::wallet},
        {QStringLiteral("mpool"), &RigConfig::mpool},       {QStringLiteral("mnode"), &RigConfig::mnode},
        {QStringLiteral("ddig"), &RigConfig::ddig},         {QStringLiteral("weight"), &RigConfig::weight},
        {QStringLiteral("dcoin"), &RigConfig::dcoin},       {QStringLiteral("dpool"), &RigConfig::dpool},
        {QStringLiteral("dwallet"), &RigConfig::dwallet},   {QStringLiteral("tspeed"), &RigConfig::tspeed},
        {QStringLiteral("Strength"), &RigConfig::Strength}, {QStringLiteral("startup"), &RigConfig::startup},
        {QStringLiteral("Autoopen"), &RigConfig::Autoopen}, {QStringLiteral("senior"), &RigConfig::senior},
        {QStringLiteral("minspeed"), &RigConfig::minspeed},
    };
    return keys;
}

// The miner name comes from the status lines, never from a record.
const QHash<QString, Field>& receivedKeys()
{
    // Built from the sent list on first use, so a key added there is accepted from rigs too
    // without a second edit.
    static const QHash<QString, Field> keys = [] {
        QHash<QString, Field> map;
        for (const Key& key : sentKeys())
            if (key.field != &RigConfig::miner)
                map.insert(key.name, key.field);
        map.insert(QStringLiteral("pool"), &RigConfig::pool);
        map.insert(QStringLiteral("ddpool"), &RigConfig::ddpool);
        return map;
    }();
    return keys;
}

} // namespace

bool switchIsOn(const QString& value)
{
    const QString v = value.trimmed();
    return v == u"1" || v == u"真" || v.compare(u"true", Qt::CaseInsensitive) == 0;
}

QList<RecordItem> RigConfig::items() const
{
    QList<RecordItem> out;
    out.reserve(sentKeys().size());
    for (const Key& key : sentKeys())
        out.append({key.name, this->*key.field});
    return out;
}

int RigConfig::apply(const QList<RecordItem>& items)
{
    const auto& known = receivedKeys();
    int taken = 0;
    for (const auto& [key, value] : items) {
        // Keys match exactly, case included: "Strength" is taken, "strength" is skipped.
        if (const auto field = known.constFind(key); field != known.cend()) {
            // Parsed as ->* applied to *field, the member pointer the iterator yields. An empty
            // value is stored as well, unlike in takeFilled.
            this->** field = value;
            // Counts items, not distinct fields: "%wallet:a!%wallet:b!" returns 2 and leaves "b".
            ++taken;
        }
    }
    return taken;
}

void RigConfig::takeFilled(const RigConfig& other)
{
    for (const Field field : receivedKeys())
        if (!(other.*field).isEmpty())
            this->*field = other.*field;
}

RigConfig RigConfig::read(QStringView record)
{
    RigConfig config;
    config.apply(parseRecordItems(record));
    return config;
}
