/*
 * Reads the push settings into one plain struct. Text values are trimmed and otherwise taken as
 * they stand, while the numbers go through numberOr, which checks them against a range.
 * sourceShare then works on the percentage that was read.
 */
#include "alarms/pushconfig.h"

#include "base/settings.h"

#include <algorithm>

namespace {

// A value outside the range is replaced, not clamped: a daily cap of 20000 with a maximum of 10000
// gives 100, the default.
int numberOr(const Settings& settings, const SettingKey& key, int fallback, int max, int min = 1)
{
    bool ok = false;
    const int value = settings.value(key).trimmed().toInt(&ok);
    // Empty text converts to 0 with ok false. Without ok, a missing settle time, whose minimum is
    // 0, would be read as 0 seconds.
    return ok && value >= min && value <= max ? value : fallback;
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
    c.settleSeconds = numberOr(settings, K::PushSettleSeconds, DefaultSettleSeconds, MaxSettleSeconds, 0);
    c.sourceSharePercent = numberOr(settings, K::PushSourceShare, DefaultSourceSharePercent, 100);
    return c;
}

int PushConfig::sourceShare(int dailyLimit) const
{
    // Integer division rounds down: 20 percent of 100 is 20, but of 4 it is 0, which is raised to
    // 1.
    return std::max(1, dailyLimit * sourceSharePercent / 100);
}
