#pragma once

#include "riglink/farmtotals.h"

#include <QString>

// The status bar's own words around the farm's figures (riglink/farmtotals.h).
namespace StatusTotals {
// "正在运行，在线矿工数：" + count.
QString runningSummary(int online);
// The slogan panel; the chat group part only when a number is set.
QString sloganText(const QString& chatGroup);
} // namespace StatusTotals
