/*
 * Runs Settings, and the lookup of the installation's settings file, against real files in
 * temporary folders. A Settings takes two paths, the operator's file first and the installation's
 * second, and the tests pin which one answers a read, what a missing or bad value turns into, and
 * what a save writes and signals. Where it matters that a value reached the disk, a second
 * Settings is opened on the same path, since the first could answer from memory. Signal spies
 * count the notices, because how often the operator is told is part of what is tested.
 */
#include "tst_base.h"

#include "base/basetexts.h"
#include "base/cp936.h"
#include "base/inifile.h"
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
    // The names are lower case here but asked for as Web and Price below, so the operator's line
    // wins only if the lookup ignores case.
    QVERIFY(writeBytes(config, "[web]\r\nprice=http://mine/\r\npush=\r\n"));

    Settings settings(config, install);
    QCOMPARE(settings.value(SettingKey{u"Web"_s, u"Site"_s}), u"http://install/"_s); // from the installation
    QCOMPARE(settings.value(SettingKey{u"Web"_s, u"Price"_s}), u"http://mine/"_s);   // the operator's wins
    QCOMPARE(settings.value(SettingKey{u"Web"_s, u"Push"_s}), QString());            // even when cleared
    QCOMPARE(settings.value(SettingKey{u"Web"_s, u"Other"_s}), QString());

    // Site has come from the installation's file so far. The write has to land in the operator's
    // file, which then outranks it.
    QVERIFY(settings.setValue(SettingKey{u"Web"_s, u"Site"_s}, u"http://new/"_s));
    QCOMPARE(settings.value(SettingKey{u"Web"_s, u"Site"_s}), u"http://new/"_s);
    QCOMPARE(readBytes(install), installBytes); // the installation's file is never written
}

void TestBase::settingsDefaults_data()
{
    QTest::addColumn<QByteArray>("configText");
    QTest::addColumn<QByteArray>("installText");
    QTest::addColumn<int>("number");   // 推送服务/每日上限: default 100, 1 to 10000
    QTest::addColumn<bool>("offline"); // 告警设置/断线告警: default on

    // An empty array means the file is not created at all: settingsDefaults skips the write for
    // it.
    const QByteArray none;
    QTest::newRow("absent everywhere: the table's defaults") << none << none << 100 << true;
    QTest::newRow("installation's values")
        << none << Cp936::encode(u"[推送服务]\r\n每日上限=50\r\n[告警设置]\r\n断线告警=假\r\n"_s) << 50
        << false;
    QTest::newRow("operator's over installation's")
        << Cp936::encode(u"[推送服务]\r\n每日上限=7\r\n[告警设置]\r\n断线告警=真\r\n"_s)
        << Cp936::encode(u"[推送服务]\r\n每日上限=50\r\n[告警设置]\r\n断线告警=假\r\n"_s) << 7 << true;
    // The two kinds part ways here: an empty text is no number, so the cap falls back to 100, but
    // an empty flag is simply not 真 and reads as off, although its default is on.
    QTest::newRow("cleared: empty, not the default")
        << Cp936::encode(u"[推送服务]\r\n每日上限=\r\n[告警设置]\r\n断线告警=\r\n"_s) << none << 100 << false;
    // 10001 is one past the upper end. The value is replaced by the default 100, not clamped to
    // 10000.
    QTest::newRow("out of range or not a number: the default")
        << Cp936::encode(u"[推送服务]\r\n每日上限=10001\r\n"_s) << none << 100 << true;
    // The blanks around 10000 are ignored, and the upper end itself is still in range.
    QTest::newRow("range ends") << Cp936::encode(u"[推送服务]\r\n每日上限= 10000 \r\n"_s) << none << 10000
                                << true;
    QTest::newRow("below range") << Cp936::encode(u"[推送服务]\r\n每日上限=0\r\n"_s) << none << 100 << true;
}

void TestBase::settingsDefaults()
{
    QFETCH(QByteArray, configText);
    QFETCH(QByteArray, installText);
    QTemporaryDir dir;
    const QString config = dir.filePath(ProgramFiles::Config);
    const QString install = dir.filePath(ProgramFiles::Install);
    if (!configText.isEmpty())
        QVERIFY(writeBytes(config, configText));
    if (!installText.isEmpty())
        QVERIFY(writeBytes(install, installText));
    const Settings settings(config, install);
    // QTEST compares with the named column of the current data row.
    QTEST(settings.number(SettingKeys::PushDailyCap), "number");
    QTEST(settings.flag(SettingKeys::AlarmOffline), "offline");
    // A key without a default reads as empty.
    QCOMPARE(settings.value(SettingKeys::PushLookupAddress), QString());
}

void TestBase::settingsFlagsAndSignal()
{
    QTemporaryDir dir;
    const QString config = dir.filePath(ProgramFiles::Config);
    // Only 真 switches a flag on. "true" and "1" read as off, while blanks around 真 in key e do no
    // harm.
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
    const auto keys = changed.at(0).at(0).value<QList<SettingKey>>();
    QCOMPARE(keys.size(), 1);
    QCOMPARE(keys.at(0).section, section);
    QCOMPARE(keys.at(0).key, SettingKeys::StartWithSystem.key);
    // Setting the value already held succeeds but stays silent, so the count goes from 1 to 2 only
    // through the change to false on the next line.
    QVERIFY(settings.setFlag(SettingKeys::StartWithSystem, true)); // no change, no signal
    QVERIFY(settings.setFlag(SettingKeys::StartWithSystem, false));
    QCOMPARE(changed.count(), 2);
    // Read through a fresh object with no installation file, so the answer comes from what was
    // saved.
    QCOMPARE(Settings(config, QString()).value(SettingKeys::StartWithSystem), Settings::Off);

    // A write that fails holds for this run and is told once, with the file's name.
    const QString missing = dir.filePath(u"missing/config.ini"_s);
    // The folder "missing" is never created, so every save of this object fails.
    Settings broken(missing, QString());
    QSignalSpy brokenChanged(&broken, &Settings::changed);
    QSignalSpy failed(&broken, &Settings::saveFailed);
    QVERIFY(!broken.setFlag(SettingKeys::StartWithSystem, true));
    QVERIFY(broken.flag(SettingKeys::StartWithSystem));
    QVERIFY(!broken.setValue(SettingKeys::ChatGroup, u"42"_s));
    QCOMPARE(broken.value(SettingKeys::ChatGroup), u"42"_s);
    // Both changes took effect in memory, so each is announced, but the second failed save is not
    // reported again.
    QCOMPARE(brokenChanged.count(), 2);
    QCOMPARE(failed.count(), 1);
    QVERIFY(failed.at(0).at(0).toString().contains(QDir::toNativeSeparators(missing)));
    QVERIFY(!QFileInfo::exists(missing));
    // A new run starts without the value, because it never reached the disk.
    QVERIFY(!Settings(missing, QString()).flag(SettingKeys::StartWithSystem));
}

void TestBase::programFolderLayouts()
{
    // A build tree or an unpacked copy keeps install.ini beside the program;
    // an installation keeps it in its settings folder.
    QTemporaryDir copy;
    const QString beside = QDir(copy.path()).filePath(ProgramFiles::Install);
    // The presence of this file is what makes the lookup choose the program's own folder; its
    // content plays no part in the test.
    QVERIFY(writeBytes(beside, "[Tray]\r\n"));
    QCOMPARE(ProgramFolder::installSettingsPath(copy.path()), beside);

    // This folder stays empty, so the lookup has to point outside it.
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
    // The edit contradicts the flag saved just before and adds a key, so an answer kept from the
    // earlier save would show up in either of the next two checks.
    QVERIFY(writeBytes(config, Cp936::encode(u"[监控器]\r\n开机启动=假\r\nQQ群=123456\r\n"_s)));
    QCOMPARE(settings.value(SettingKeys::ChatGroup), u"123456"_s);
    QVERIFY(!settings.flag(SettingKeys::StartWithSystem));
    // Saving an unrelated key must start from the edited file. Writing back an older picture of it
    // would lose the group number, which the fresh read below would notice.
    QVERIFY(settings.setFlag(SettingKeys::Diskless, true));
    QCOMPARE(Settings(config, QString()).value(SettingKeys::ChatGroup), u"123456"_s);
}

void TestBase::settingsGroupIsOneSave()
{
    // A window's 保存: one write of the file, one notice naming the keys
    // that changed (not those that kept their value).
    QTemporaryDir dir;
    const QString config = dir.filePath(ProgramFiles::Config);
    QVERIFY(writeBytes(config, Cp936::encode(u"[告警设置]\r\n告警温度=85\r\n"_s)));
    Settings settings(config, QString());
    QSignalSpy changed(&settings, &Settings::changed);
    // The temperature is already 85 in the file, so three values go in but only two count as
    // changed.
    QVERIFY(settings.setValues({{SettingKeys::AlarmTemperature, u"85"_s},
                                {SettingKeys::AlarmOnline, Settings::On},
                                {SettingKeys::AlarmPopupSeconds, u"0"_s}}));
    QCOMPARE(settings.writes(), 1);
    QCOMPARE(changed.count(), 1);
    const auto keys = changed.at(0).at(0).value<QList<SettingKey>>();
    QCOMPARE(keys.size(), 2);
    QVERIFY(Settings::touches(keys, SettingKeys::AlarmOnline));
    QVERIFY(Settings::touches(keys, SettingKeys::AlarmPopupSeconds));
    QVERIFY(!Settings::touches(keys, SettingKeys::AlarmTemperature));
    // Both new values must have been in that single write.
    const Settings reread(config, QString());
    QVERIFY(reread.flag(SettingKeys::AlarmOnline));
    QCOMPARE(reread.value(SettingKeys::AlarmPopupSeconds), u"0"_s);
    // Nothing changed: no write, no notice.
    QVERIFY(settings.setValues({{SettingKeys::AlarmOnline, Settings::On}}));
    QCOMPARE(changed.count(), 1);
}

void TestBase::settingsUnreadableAtStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("folder") << u"folder"_s << BaseTexts::IsFolder;
    // The message has to give the limit itself, so the expected text is built from
    // IniFile::MaxBytes.
    QTest::newRow("over the size cap") << u"oversized"_s << u"上限 %1 字节"_s.arg(IniFile::MaxBytes);
}

void TestBase::settingsUnreadableAtStart()
{
    // A config.ini that cannot be read: the start says so (the file, why,
    // defaults in use, nothing saved), and indeed nothing is written to it.
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString config = dir.filePath(ProgramFiles::Config);
    QByteArray content;
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(config));
    } else {
        content = Cp936::encode(u"[Tray]\r\nPassword=x\r\n[监控器]\r\n开机启动=真\r\n"_s);
        // The padding alone is as long as the cap, so with the text before it the file is over.
        // That text sets 开机启动 to 真, so a reader that used just the beginning would be caught by
        // the flag check below.
        content += QByteArray(IniFile::MaxBytes, ';');
        QVERIFY(writeBytes(config, content));
    }
    QVERIFY(writeBytes(dir.filePath(ProgramFiles::Install), "[Tray]\r\nDefaultPassword=y\r\n"));

    Settings settings(config, dir.filePath(ProgramFiles::Install));
    const QString problem = settings.startProblem();
    QVERIFY2(problem.contains(QDir::toNativeSeparators(config)), qPrintable(problem));
    QVERIFY2(problem.contains(why), qPrintable(problem));
    QVERIFY2(problem.contains(u"默认设置"_s) && problem.contains(u"不会保存"_s), qPrintable(problem));
    QVERIFY(!settings.flag(SettingKeys::StartWithSystem)); // the default, not the file's
    // An unreadable operator's file does not take the installation's values down with it.
    QCOMPARE(settings.value(SettingKeys::DefaultRestorePassword), u"y"_s);

    QSignalSpy failed(&settings, &Settings::saveFailed);
    // False is what the flag reads as already, yet the call must still report failure rather than
    // pass as "nothing changed".
    QVERIFY(!settings.setFlag(SettingKeys::StartWithSystem, false));
    QVERIFY(!settings.setValue(SettingKeys::ChatGroup, u"1"_s));
    // Two refused saves, one notice.
    QCOMPARE(failed.count(), 1);
    QVERIFY2(failed.at(0).at(0).toString().contains(why), qPrintable(failed.at(0).at(0).toString()));
    if (kind == u"folder")
        QVERIFY(QFileInfo(config).isDir());
    else
        QVERIFY(readBytes(config) == content);
    // Counts files only, so the folder case leaves just install.ini (1) and the oversized case
    // adds config.ini (2). Anything more would be a leftover of an attempted save, hidden files
    // included.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1 + (kind == u"folder" ? 0 : 1));
}

void TestBase::settingsMadePrivateOnSave()
{
    // An old config.ini that others could read (it may hold the restore
    // password's one-way form) is the owner's alone after a save, said once.
    QTemporaryDir dir;
    const QString config = dir.filePath(ProgramFiles::Config);
    QVERIFY(writeBytes(config, "[Tray]\r\nPassword=x\r\n"));
    const auto shared =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Set explicitly, because the mode of a newly written file depends on the process's umask.
    QVERIFY(QFile::setPermissions(config, shared));
    Settings settings(config, QString());
    QSignalSpy told(&settings, &Settings::madePrivate);
    QVERIFY(settings.setFlag(SettingKeys::StartWithSystem, true));
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // On Unix, Qt also reports the current user's rights as ReadUser and WriteUser. They are
    // masked out so that only owner, group and others are compared.
    QCOMPARE(QFile::permissions(config) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);
    // A different value, so the file is saved again. It is private by now, and the count stays at
    // one.
    QVERIFY(settings.setFlag(SettingKeys::StartWithSystem, false));
    QCOMPARE(told.count(), 1);
    QVERIFY(told.at(0).at(0).toString().contains(QDir::toNativeSeparators(config)));
}
