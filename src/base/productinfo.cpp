/*
 * Reads the settings through one trimming lambda; the braces fill ProductInfo by position, so
 * their order must follow its fields.
 */
#include "base/productinfo.h"

#include "base/settings.h"

ProductInfo ProductInfo::load(const Settings& settings)
{
    namespace K = SettingKeys;
    const auto value = [&settings](const SettingKey& key) {
        return settings.value(key).trimmed();
    };
    return {value(K::Website),   value(K::Weibo),        value(K::Email),
            value(K::ChatGroup), value(K::RightsHolder), value(K::AboutWarning)};
}
