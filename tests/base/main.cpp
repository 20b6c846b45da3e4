/*
 * Runs the TestBase suite without a GUI, so no display is needed.
 */
#include "tst_base.h"

#include <QTest>

QTEST_GUILESS_MAIN(TestBase)
