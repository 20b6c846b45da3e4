/*
 * Supplies main() for TestConsole, with a QCoreApplication and no GUI.
 */
#include "tst_console.h"

#include <QTest>

QTEST_GUILESS_MAIN(TestConsole)
