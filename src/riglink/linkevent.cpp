#include "riglink/linkevent.h"

namespace {
// Every field of a report, for merging and emptiness alike.
constexpr std::optional<QString> StatusReport::*Fields[] = {
    &StatusReport::miner,   &StatusReport::speed, &StatusReport::Shares, &StatusReport::Rejected,
    &StatusReport::newtime, &StatusReport::delay, &StatusReport::GPU,    &StatusReport::coin,
    &StatusReport::card,    &StatusReport::code,  &StatusReport::pcid,   &StatusReport::version,
};
} // namespace

void StatusReport::mergeFrom(const StatusReport& later)
{
    for (auto field : Fields) {
        if (later.*field)
            this->*field = later.*field;
    }
}

bool StatusReport::isEmpty() const
{
    for (auto field : Fields) {
        if (this->*field)
            return false;
    }
    return true;
}
