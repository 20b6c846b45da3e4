#include "tst_base.h"

#include "base/cp936.h"
#include "base/programfiles.h"
#include "base/programfolder.h"
#include "base/settings.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

void TestBase::settingsLayering()
{
    QTemporaryDir dir;
    const QString config = dir.filePath(ProgramFiles::Config);
    const QString install = dir.filePath(ProgramFiles::Install);
    const QByteArray installBytes =
        Cp936::encode(u"[Web]\r\nSite=http://install/\r\nPrice=http://price/\r\nPush=http://push/\r\n"_s);
    QVERIFY(writeBytes(install, installBytes));
    QVERIFY(writeBytes(config, "[web]\r\nprice=http://mine/\r\npush=\r\n"));

    Settings settings(config, install);
    QCOMPARE(settings.value(SettingKey{u"Web"_s, u"Site"_s}), u"http://install/"_s); // from the installation
    QCOMPARE(settings.value(SettingKey{u"Web"_s, u"Price"_s}), u"http://mine/"_s);   // the operator's wins
    QCOMPARE(settings.value(SettingKey{u"Web"_s, u"Push"_s}), QString());            // even when cleared
    QCOMPARE(settings.value(SettingKey{u"Web"_s, u"Other"_s}), QString());

    QVERIFY(settings.setValue(SettingKey{u"Web"_s, u"Site"_s}, u"http://new/"_s));
    QCOMPARE(settings.value(SettingKey{u"Web"_s, u"Site"_s}), u"http://new/"_s);
    QCOMPARE(readBytes(install), installBytes); // the installation's file is never written
}

void TestBase::settingsFlagsAndSignal()
{
    QTemporaryDir dir;
    const QString config = dir.filePath(ProgramFiles::Config);
    QVERIFY(writeBytes(config, Cp936::encode(u"[监控器]\r\na=真\r\nb=假\r\nc=true\r\nd=1\r\ne= 真 \r\n"_s)));
    Settings settings(config, dir.filePath(ProgramFiles::Install));
    const QString section = SettingKeys::SectionMonitor;
    QVERIFY(settings.flag(SettingKey{section, u"a"_s}));
    QVERIFY(settings.flag(SettingKey{section, u"e"_s}));
    for (const QString& key : {u"b"_s, u"c"_s, u"d"_s, u"missing"_s})
        QVERIFY2(!settings.flag(SettingKey{section, key}), qPrintable(key));

    QSignalSpy changed(&settings, &Settings::changed);
    QVERIFY(settings.setFlag(SettingKeys::StartWithSystem, true));
    QVERIFY(settings.flag(SettingKeys::StartWithSystem));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), section);
    QCOMPARE(changed.at(0).at(1).toString(), SettingKeys::StartWithSystem.key);
    QVERIFY(settings.setFlag(SettingKeys::StartWithSystem, true)); // no change, no signal
    QVERIFY(settings.setFlag(SettingKeys::StartWithSystem, false));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(Settings(config, QString()).value(SettingKeys::StartWithSystem), Settings::Off);

    // A write that fails holds for this run and is told once, with the file's name.
    const QString missing = dir.filePath(u"missing/config.ini"_s);
    Settings broken(missing, QString());
    QSignalSpy brokenChanged(&broken, &Settings::changed);
    QSignalSpy failed(&broken, &Settings::saveFailed);
    QVERIFY(!broken.setFlag(SettingKeys::StartWithSystem, true));
    QVERIFY(broken.flag(SettingKeys::StartWithSystem));
    QVERIFY(!broken.setValue(SettingKeys::ChatGroup, u"42"_s));
    QCOMPARE(broken.value(SettingKeys::ChatGroup), u"42"_s);
    QCOMPARE(brokenChanged.count(), 2);
    QCOMPARE(failed.count(), 1);
    QVERIFY(failed.at(0).at(0).toString().contains(QDir::toNativeSeparators(missing)));
    QVERIFY(!QFileInfo::exists(missing));
    QVERIFY(!Settings(missing, QString()).flag(SettingKeys::StartWithSystem));
}

void TestBase::programFolderLayouts()
{
    // A build tree or an unpacked copy keeps install.ini beside the program;
    // an installation keeps it in its settings folder.
    QTemporaryDir copy;
    const QString beside = QDir(copy.path()).filePath(ProgramFiles::Install);
    QVERIFY(writeBytes(beside, "[Tray]\r\n"));
    QCOMPARE(ProgramFolder::installSettingsPath(copy.path()), beside);

    QTemporaryDir installed;
    const QString elsewhere = ProgramFolder::installSettingsPath(installed.path());
    QVERIFY(!elsewhere.startsWith(installed.path()));
    QVERIFY(elsewhere.endsWith(u"/rigmonitor/install.ini"_s));

    // An ordinary folder is no installation's bindir, whoever may write it.
    QVERIFY(!ProgramFolder::isInstalledBinFolder(copy.path()));
    QVERIFY(!ProgramFolder::isInstalledBinFolder(QString()));
}

void TestBase::settingsSeeHandEdits()
{
    // The operator edits config.ini while the monitor runs: the next read
    // sees the edit, and the next write keeps it.
    QTemporaryDir dir;
    const QString config = dir.filePath(ProgramFiles::Config);
    Settings settings(config, QString());
    QVERIFY(settings.setFlag(SettingKeys::StartWithSystem, true));
    QVERIFY(writeBytes(config, Cp936::encode(u"[监控器]\r\n开机启动=假\r\nQQ群=123456\r\n"_s)));
    QCOMPARE(settings.value(SettingKeys::ChatGroup), u"123456"_s);
    QVERIFY(!settings.flag(SettingKeys::StartWithSystem));
    QVERIFY(settings.setFlag(SettingKeys::Diskless, true));
    QCOMPARE(Settings(config, QString()).value(SettingKeys::ChatGroup), u"123456"_s);
}
