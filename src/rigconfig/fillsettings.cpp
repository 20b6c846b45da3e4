/*
 * Keeps the remembered fill lines in memory between Settings and a fill window. load reads a fixed
 * set of keys and leaves their lines unmarked, set stores a text and marks its line, and save
 * hands the marked lines to Settings in one call. A text that was merely loaded is therefore not
 * written back.
 */
#include "rigconfig/fillsettings.h"

#include "base/settings.h"

FillSettings FillSettings::load(const Settings& settings)
{
    using namespace SettingKeys;
    FillSettings fill;
    for (const SettingKey& key :
         {ZecSeniorFill, EthSingleSeniorFill, EthDualSeniorFill, XmrSeniorFill, ZecWalletFill, EthWalletFill,
          EtcWalletFill, EtpWalletFill, XmrWalletFill, ScWalletFill, DcrWalletFill, CcAccountFill})
        fill.m_lines.append({key, settings.value(key), false});
    return fill;
}

QString FillSettings::value(const SettingKey& line) const
{
    for (const Line& l : m_lines) {
        if (l.key.matches(line.section, line.key))
            return l.value;
    }
    return {};
}

void FillSettings::set(const SettingKey& line, const QString& value)
{
    for (Line& l : m_lines) {
        if (l.key.matches(line.section, line.key)) {
            l.value = value;
            l.set = true;
            return;
        }
    }
    // A key that load does not read gets a line of its own and is saved like the others.
    m_lines.append({line, value, true});
}

bool FillSettings::save(Settings& settings) const
{
    QList<SettingValue> values;
    for (const Line& l : m_lines) {
        if (l.set)
            values.append({l.key, l.value});
    }
    // One save for all lines: the file keeps all of them or none.
    return values.isEmpty() || settings.setValues(values);
}
