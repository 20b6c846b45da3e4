/*
 * Runs the AgentTest slots under a QCoreApplication, so no display is needed.
 */
#include "tst_agent.h"

#include <QTest>

QTEST_GUILESS_MAIN(AgentTest)
