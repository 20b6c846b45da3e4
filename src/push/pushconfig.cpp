/*
 * Copies the push settings into a plain struct of trimmed texts and numbers, and works out one
 * source's share of a day's messages.
 */
#include "push/pushconfig.h"

#include "base/settings.h"

#include <algorithm>

// PushChannel calls this at each step that needs a value and keeps no copy, so each step works
// with what Settings holds at that moment.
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
    c.dailyCap = settings.number(K::PushDailyCap);
    c.rigUploadMinutes = settings.number(K::PushRigMinutes);
    c.sourceSharePercent = settings.number(K::PushSourceShare);
    return c;
}

int PushConfig::sourceShare(int dailyLimit) const
{
    // Whole-number division rounds down: 20 percent of 50 is 10, but 20 percent of 4 gives 0. The
    // minimum of 1 keeps a small limit from shutting every source out.
    return std::max(1, dailyLimit * sourceSharePercent / 100);
}
