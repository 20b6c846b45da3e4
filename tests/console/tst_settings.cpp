/*
 * Checks that Settings puts the operator's file over the installation's file, what counts as an on
 * flag, and when a change is announced. Each case writes its files as raw bytes into a temporary
 * folder, builds Settings from the two paths, operator's first, and reads values back through that
 * object or a fresh one. The folder is declared before the objects that use it, so it is removed
 * after them.
 */
#include "tst_console.h"

#include "console/consoletexts.h"
#include "console/cp936.h"
#include "console/settings.h"
#include "testfiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

void TestConsole::settingsLayering()
{
    QTemporaryDir dir;
    const QString config = dir.filePath(ConsoleTexts::ConfigFile);
    const QString install = dir.filePath(ConsoleTexts::InstallFile);
    const QByteArray installBytes =
        Cp936::encode(u"[Web]\r\nSite=http://install/\r\nPrice=http://price/\r\nPush=http://push/\r\n"_s);
    QVERIFY(writeBytes(install, installBytes));
    // Lower-case names here against mixed case in the installation's file and in the lookups:
    // price and push win only if matching ignores case.
    QVERIFY(writeBytes(config, "[web]\r\nprice=http://mine/\r\npush=\r\n"));

    Settings settings(config, install);
    QCOMPARE(settings.value(u"Web"_s, u"Site"_s), u"http://install/"_s); // from the installation
    QCOMPARE(settings.value(u"Web"_s, u"Price"_s), u"http://mine/"_s);   // the operator's wins
    QCOMPARE(settings.value(u"Web"_s, u"Push"_s), QString());            // even when cleared
    QCOMPARE(settings.value(u"Web"_s, u"Other"_s), QString());

    QVERIFY(settings.setValue(u"Web"_s, u"Site"_s, u"http://new/"_s));
    QCOMPARE(settings.value(u"Web"_s, u"Site"_s), u"http://new/"_s);
    QCOMPARE(readBytes(install), installBytes); // the installation's file is never written
}

void TestConsole::settingsFlagsAndSignal()
{
    QTemporaryDir dir;
    const QString config = dir.filePath(ConsoleTexts::ConfigFile);
    // a and e must read as on: spaces around 真 do not matter, while true and 1 do not stand in for
    // it.
    QVERIFY(writeBytes(config, Cp936::encode(u"[监控器]\r\na=真\r\nb=假\r\nc=true\r\nd=1\r\ne= 真 \r\n"_s)));
    Settings settings(config, dir.filePath(ConsoleTexts::InstallFile));
    const QString section = ConsoleTexts::SectionMonitor;
    QVERIFY(settings.flag(section, u"a"_s));
    QVERIFY(settings.flag(section, u"e"_s));
    for (const QString& key : {u"b"_s, u"c"_s, u"d"_s, u"missing"_s})
        QVERIFY2(!settings.flag(section, key), qPrintable(key));

    QSignalSpy changed(&settings, &Settings::changed);
    QVERIFY(settings.setFlag(section, ConsoleTexts::KeyStartWithSystem, true));
    QVERIFY(settings.flag(section, ConsoleTexts::KeyStartWithSystem));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), section);
    QCOMPARE(changed.at(0).at(1).toString(), ConsoleTexts::KeyStartWithSystem);
    QVERIFY(settings.setFlag(section, ConsoleTexts::KeyStartWithSystem, true)); // no change, no signal
    QVERIFY(settings.setFlag(section, ConsoleTexts::KeyStartWithSystem, false));
    // Three writes give two signals: off to on, a repeat, on to off.
    QCOMPARE(changed.count(), 2);
    // A second object on the same file shows that the flag reached the disk and not just the first
    // object's memory.
    QCOMPARE(Settings(config, QString()).value(section, ConsoleTexts::KeyStartWithSystem), Settings::Off);

    // A write that fails changes nothing and says nothing.
    Settings broken(dir.filePath(u"missing/config.ini"_s), QString());
    // The folder called missing does not exist, so the file cannot be created. The flag must still
    // read as off afterwards.
    QSignalSpy brokenChanged(&broken, &Settings::changed);
    QVERIFY(!broken.setFlag(section, ConsoleTexts::KeyStartWithSystem, true));
    QVERIFY(!broken.flag(section, ConsoleTexts::KeyStartWithSystem));
    QCOMPARE(brokenChanged.count(), 0);
}
