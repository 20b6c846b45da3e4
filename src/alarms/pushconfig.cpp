#include "alarms/pushconfig.h"

#include "base/settings.h"

namespace {

int numberOr(const Settings& settings, const SettingKey& key, int fallback, int max)
{
    bool ok = false;
    const int value = settings.value(key).trimmed().toInt(&ok);
    return ok && value >= 1 && value <= max ? value : fallback;
}

} // namespace

PushConfig PushConfig::read(const Settings& settings)
{
    namespace K = SettingKeys;
    PushConfig c;
    c.lookupAddress = settings.value(K::PushLookupAddress).trimmed();
    c.registerAddress = settings.value(K::PushRegisterAddress).trimmed();
    c.tokenAddress = settings.value(K::PushTokenAddress).trimmed();
    c.templateAddress = settings.value(K::PushTemplateAddress).trimmed();
    c.customerAddress = settings.value(K::PushCustomerAddress).trimmed();
    c.countAddress = settings.value(K::PushCountAddress).trimmed();
    c.summaryAddress = settings.value(K::PushSummaryAddress).trimmed();
    c.rigAddress = settings.value(K::PushRigAddress).trimmed();
    c.followAddress = settings.value(K::PushFollowAddress).trimmed();
    c.accessKey = settings.value(K::PushAccessKey).trimmed();
    c.templateId = settings.value(K::PushTemplateId).trimmed();
    c.customerAccount = settings.value(K::PushCustomerAccount).trimmed();
    c.dailyCap = numberOr(settings, K::PushDailyCap, DefaultDailyCap, MaxDailyCap);
    c.rigUploadMinutes = numberOr(settings, K::PushRigMinutes, DefaultRigUploadMinutes, MaxRigUploadMinutes);
    return c;
}
