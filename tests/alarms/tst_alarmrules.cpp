/*
 * Feeds rig connections, reports and drops through a registry into the alarm rules and checks
 * which notices come out as popups, as pushes and as run log lines. Each test builds an AlarmFarm,
 * changes settings, calls start(), then plays events with connect(), report() and drop(). Time
 * moves only by advancing the farm's clock, and the checks that depend on it, such as
 * checkOutages(), are called by hand after each step. The recorder keeps shown and pushed notices
 * in separate lists, since a rule may raise one without the other. GPU figures travel as text in
 * the form the rigs report.
 */
#include "tst_alarmrules.h"

#include "alarmfarm.h"
#include "alarms/alarmtexts.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Values = QList<std::pair<SettingKey, QString>>;
// The alias is needed because the macro would take the comma inside the pair for a separator
// between its arguments.
Q_DECLARE_METATYPE(Values)
Q_DECLARE_METATYPE(SettingKey)

namespace {

namespace K = SettingKeys;

// Applies a row's settings in list order. The tests call it before start(), so the first report is
// already judged under them.
void setAll(AlarmFarm& farm, const Values& values)
{
    for (const auto& [key, value] : values)
        farm.set(key, value);
}

// Picks one kind out of either recorder list. A notice with a popup gives its popup text, even
// when it was taken from the pushed list; one without gives its push content.
QStringList textsOf(const QList<AlarmNotice>& notices, AlarmKind kind)
{
    QStringList texts;
    for (const AlarmNotice& n : notices) {
        if (n.kind == kind)
            texts << (n.hasPopup() ? n.text : n.content);
    }
    return texts;
}

// Builds one report with the given number of GPUs, numbered from 0 and written without a separator
// between them. At 95 degrees each is above the default limit of 85.
QString hotGpus(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += u"GPU%1[95℃（60）,30.000Mh/s]"_s.arg(i);
    return text;
}

} // namespace

// Each row is one report under one set of thresholds. An empty list of texts means that nothing
// may be raised, neither popup nor push.
void AlarmRulesTest::gpuThresholds_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("coin");
    QTest::addColumn<QString>("gpu");
    QTest::addColumn<QStringList>("shown");

    const QString eth = u"ETH"_s;
    // Takes the reading as text, because the notice must repeat it as the rig wrote it, but the
    // limit as a number.
    const auto hot = [](int gpu, const QString& value, int limit) {
        return u"r1:GPU%1，当前温度：%2，高于预设温度：%3"_s.arg(gpu).arg(value).arg(limit);
    };
    // The limit itself is still allowed: 85 under a limit of 85 is quiet, and the next row shows
    // 86 raising the alarm.
    QTest::newRow("temperature equal to limit")
        << Values{{K::AlarmTemperature, u"85"_s}} << eth << u"GPU0[85℃（60）,30.000Mh/s]"_s << QStringList{};
    QTest::newRow("temperature one above")
        << Values{{K::AlarmTemperature, u"85"_s}} << eth << u"GPU0[86℃（60）,30.000Mh/s]"_s
        << QStringList{hot(0, u"86"_s, 85)};
    QTest::newRow("告警温度 absent: 85")
        << Values{} << eth << u"GPU0[86℃（60）,30.000Mh/s]"_s << QStringList{hot(0, u"86"_s, 85)};
    // Zero switches the check off. Taken as a real limit, it would make every running GPU an
    // alarm.
    QTest::newRow("告警温度 0: off") << Values{{K::AlarmTemperature, u"0"_s}} << eth
                                     << u"GPU0[150℃（60）,30.000Mh/s]"_s << QStringList{};
    QTest::newRow("empty hashrate thresholds")
        << Values{{K::AlarmHashrateH, QString()}, {K::AlarmHashrateMh, QString()}} << eth
        << u"GPU0[60℃（60）,0.100Mh/s]"_s << QStringList{};
    // The two hashrate limits do not stand in for each other: 0.100 Mh/s is far below 50, yet ETH
    // is measured only against its own limit, which is empty here.
    QTest::newRow("E算力 empty, Z和X算力 set: ETH unchecked")
        << Values{{K::AlarmHashrateH, u"50"_s}, {K::AlarmHashrateMh, QString()}} << eth
        << u"GPU0[60℃（60）,0.100Mh/s]"_s << QStringList{};
    // The fraction counts: 49.9 is below 50 and raises the alarm, whereas rounding it first would
    // give 50 and hide it. GPU1 at exactly 50.0 stays quiet.
    QTest::newRow("ZEC below Z和X算力, equal is fine")
        << Values{{K::AlarmHashrateH, u"50"_s}} << u"ZEC"_s
        << u"GPU0[60℃（60）：49.9H/s]GPU1[60℃（60）：50.0H/s]"_s
        << QStringList{u"r1:GPU0，当前算力：49.9H/s，低于预设算力50"_s};
    QTest::newRow("XMR whole number")
        << Values{{K::AlarmHashrateH, u"50"_s}} << u"XMR"_s << u"GPU0[60℃（60）：49H/s]"_s
        << QStringList{u"r1:GPU0，当前算力：49H/s，低于预设算力50"_s};
    // Both limits are set so that the wrong choice shows. 40.0 is below 50 but above 5, so
    // measuring BTG against E算力 would raise nothing.
    QTest::newRow("BTG counts under Z和X算力")
        << Values{{K::AlarmHashrateH, u"50"_s}, {K::AlarmHashrateMh, u"5"_s}} << u"BTG"_s
        << u"GPU0[60℃（60）：40.0H/s]"_s << QStringList{u"r1:GPU0，当前算力：40.0H/s，低于预设算力50"_s};
    // 4.900 is below either limit, so here the figure quoted at the end of the text proves the
    // choice: 5 and not 50.
    QTest::newRow("ETP counts under E算力")
        << Values{{K::AlarmHashrateH, u"50"_s}, {K::AlarmHashrateMh, u"5"_s}} << u"ETP"_s
        << u"GPU0[60℃（60）,4.900Mh/s]"_s << QStringList{u"r1:GPU0，当前算力：4.900Mh/s，低于预设算力5"_s};
    QTest::newRow("ETH equal to E算力")
        << Values{{K::AlarmHashrateMh, u"5"_s}} << eth << u"GPU0[60℃（60）,5.000Mh/s]"_s << QStringList{};
    QTest::newRow("second GPU hot") << Values{} << eth
                                    << u"GPU0[70℃（60）,30.000Mh/s]GPU1[90℃（60）,30.000Mh/s]"_s
                                    << QStringList{hot(1, u"90"_s, 85)};
    QTest::newRow("absurd temperature")
        << Values{} << eth << u"GPU0[999999℃（60）,30.000Mh/s]"_s << QStringList{hot(0, u"999999"_s, 85)};
    // GPU0's -5 is read as 5 and stays under the limit, and GPU1 has no digits to read. Neither
    // may stop the reading, so GPU2 at 99 is still found.
    QTest::newRow("minus read as digits, empty number skipped")
        << Values{} << eth
        << u"GPU0[-5℃（60）,30.000Mh/s]GPU1[℃（60）,30.000Mh/s]GPU2[99℃（60）,30.000Mh/s]"_s
        << QStringList{hot(2, u"99"_s, 85)};
    QTest::newRow("no match") << Values{{K::AlarmHashrateMh, u"5"_s}} << eth << u"hot and slow"_s
                              << QStringList{};
    // One text for each GPU in the order of the report; a rule that stopped at the first hot GPU,
    // or merged them, would fail.
    QStringList forty;
    for (int i = 0; i < 40; ++i)
        forty << hot(i, u"95"_s, 85);
    QTest::newRow("40 GPUs hot: one each") << Values{} << eth << hotGpus(40) << forty;
}

// Checks that one bad report gives one popup, one push and one log line for each affected GPU. The
// empty report in between must not end the episode, or the same figures after it would raise the
// alarm again.
void AlarmRulesTest::gpuThresholds()
{
    QFETCH(Values, values);
    QFETCH(QString, coin);
    QFETCH(QString, gpu);
    QFETCH(QStringList, shown);

    AlarmFarm farm;
    setAll(farm, values);
    farm.start();
    farm.connect(1, u"r1"_s, coin, gpu);
    // Later reports of the same figures, and of a rig that stopped mining, add nothing.
    farm.report(1, gpu);
    farm.report(1, QString());
    farm.report(1, gpu);

    QCOMPARE(farm.recorder.shownTexts(), shown);
    QCOMPARE(farm.recorder.pushed.size(), shown.size());
    // A row's notices share one kind and so one title, which is why the first notice's title
    // serves for each expected line.
    for (const QString& text : shown)
        QCOMPARE(farm.logCount(farm.recorder.shown.first().title + u"："_s + text), 1);
}

// The moving digit makes each bad report a new text, so the rules must read it and cannot skip it
// as unchanged. Digits 0 to 9 give 90 to 99 degrees, all above 85, or 4.0 to 4.9 Mh/s, all below
// 5.
void AlarmRulesTest::episodes_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("bad"); // %1: a digit that moves from report to report
    QTest::addColumn<QString>("good");
    QTest::addColumn<QString>("recovery");

    QTest::newRow("temperature") << Values{{K::AlarmTemperature, u"85"_s}} << u"GPU0[9%1℃（60）,30.000Mh/s]"_s
                                 << u"GPU0[70℃（60）,30.000Mh/s]"_s << u"r1:GPU0，温度已恢复正常：70"_s;
    QTest::newRow("hashrate") << Values{{K::AlarmHashrateMh, u"5"_s}} << u"GPU0[60℃（60）,4.%1Mh/s]"_s
                              << u"GPU0[60℃（60）,30.000Mh/s]"_s << u"r1:GPU0，算力已恢复正常：30.000Mh/s"_s;
}

// An episode runs from the first bad figure to the first good one. Ten bad reports make one
// notice, the recovery is only logged, and the next bad figure starts a second episode.
void AlarmRulesTest::episodes()
{
    QFETCH(Values, values);
    QFETCH(QString, bad);
    QFETCH(QString, good);
    QFETCH(QString, recovery);

    AlarmFarm farm;
    setAll(farm, values);
    farm.start();
    farm.connect(1, u"r1"_s, u"ETH"_s, bad.arg(0));
    for (int i = 1; i < 10; ++i)
        farm.report(1, bad.arg(i));
    QCOMPARE(farm.recorder.shown.size(), 1);
    QCOMPARE(farm.recorder.pushed.size(), 1);

    farm.report(1, good);
    // GPU1 is added to change the text, so this report is read as well; GPU0, already recovered,
    // must not be logged as recovered again.
    farm.report(1, good + u"GPU1[60℃（60）,30.000Mh/s]"_s);
    QCOMPARE(farm.logCount(recovery), 1);
    QCOMPARE(farm.recorder.shown.size(), 1);

    farm.report(1, bad.arg(5));
    QCOMPARE(farm.recorder.shown.size(), 2);
    QCOMPARE(farm.recorder.pushed.size(), 2);
}

// The rules skip a GPU text equal to the rig's last one, and gpuTextsRead() counts those they did
// read. A saved setting must override the skip once, since the same figures may now break a limit.
void AlarmRulesTest::unchangedGpuTextIsNotRead()
{
    AlarmFarm farm;
    farm.set(K::AlarmTemperature, u"85"_s);
    farm.start();
    const QString text = u"GPU0[80℃（60）,30.000Mh/s]"_s;
    farm.connect(1, u"r1"_s, u"ETH"_s, text);
    const quint64 read = farm.rules->gpuTextsRead();
    QCOMPARE(read, quint64(1));

    farm.report(1, text);
    farm.report(1, text);
    QCOMPARE(farm.rules->gpuTextsRead(), read);

    // A lower limit is saved: the next report is read under it, text unchanged or not.
    farm.set(K::AlarmTemperature, u"75"_s);
    // 80 was fine under 85 but is above 75, so skipping the unchanged text here would lose the
    // alarm.
    farm.report(1, text);
    QCOMPARE(farm.rules->gpuTextsRead(), read + 1);
    QCOMPARE(farm.recorder.shownTexts(), QStringList{u"r1:GPU0，当前温度：80，高于预设温度：75"_s});
    farm.report(1, text);
    QCOMPARE(farm.rules->gpuTextsRead(), read + 1);
}

// A value that is not a whole number in range turns its check off. The figures are chosen so that
// a lenient reading shows up: 120 is below 150, and 1.0 is below 2.5 as well as below 2 or 3.
void AlarmRulesTest::badThresholdsOffAndToldOnce_data()
{
    QTest::addColumn<SettingKey>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("coin");
    QTest::addColumn<QString>("gpu"); // alarms under any limit the value might be taken for

    QTest::newRow("告警温度 not a number")
        << K::AlarmTemperature << u"abc"_s << u"ETH"_s << u"GPU0[9%1℃（60）,30.000Mh/s]"_s;
    QTest::newRow("告警温度 negative")
        << K::AlarmTemperature << u"-5"_s << u"ETH"_s << u"GPU0[9%1℃（60）,30.000Mh/s]"_s;
    QTest::newRow("Z和X算力 150") << K::AlarmHashrateH << u"150"_s << u"ZEC"_s
                                  << u"GPU0[60℃（60）：12%1.0H/s]"_s;
    QTest::newRow("E算力 not whole") << K::AlarmHashrateMh << u"2.5"_s << u"ETH"_s
                                     << u"GPU0[60℃（60）,1.%1Mh/s]"_s;
}

// The digit changes from report to report, so the texts are really judged and the silence is not
// just the skip of unchanged ones.
void AlarmRulesTest::badThresholdsOffAndToldOnce()
{
    QFETCH(SettingKey, key);
    QFETCH(QString, value);
    QFETCH(QString, coin);
    QFETCH(QString, gpu);

    AlarmFarm farm;
    farm.set(key, value);
    farm.start();
    farm.connect(1, u"r1"_s, coin, gpu.arg(0));
    for (int i = 1; i < 5; ++i)
        farm.report(1, gpu.arg(i));
    // Another alarm setting saved: the settings are read again, the bad value is not told again.
    farm.set(K::AlarmPopupSeconds, u"5"_s);
    farm.report(1, gpu.arg(9));

    QCOMPARE(farm.recorder.shown.size(), 0);
    QCOMPARE(farm.recorder.pushed.size(), 0);
    // The line names the setting and quotes the refused value, and stays single although the
    // settings were loaded again after the second save.
    QCOMPARE(farm.logCount(AlarmTexts::BadSetting.arg(key.key, value)), 1);
}

// The rows lie around the limit of 180 s: an absence of 170 or exactly 180 s is no long outage,
// while 181 s is. The last row shows that 断线告警 governs the popups and not the push.
void AlarmRulesTest::connections_data()
{
    QTest::addColumn<bool>("offlineAlarm");
    QTest::addColumn<int>("secondsAway");
    QTest::addColumn<bool>("comesBack");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("pushed");

    const QString offline = u"矿工：r1\r\n与监控器断开连接"_s;
    const QString online = u"r1\r\n上线"_s;
    QTest::newRow("back within 180 s")
        << true << 170 << true << QStringList{offline, online} << QStringList{};
    QTest::newRow("back at 180 s") << true << 180 << true << QStringList{offline, online} << QStringList{};
    QTest::newRow("stays offline") << true << 181 << false
                                   << QStringList{offline, u"r1\r\n,离线时间已经超过3分钟。"_s}
                                   << QStringList{u"r1，离线时间已经超过3分钟"_s};
    QTest::newRow("stays offline, 断线告警 off: push only")
        << false << 181 << false << QStringList{} << QStringList{u"r1，离线时间已经超过3分钟"_s};
}

// Plays one absence of r1 up to the limit and then beyond it. The notices from coming online are
// checked and cleared first, so the lists compared at the end belong to the absence alone.
void AlarmRulesTest::connections()
{
    QFETCH(bool, offlineAlarm);
    QFETCH(int, secondsAway);
    QFETCH(bool, comesBack);

    AlarmFarm farm;
    farm.settings.setFlag(K::AlarmOnline, true);
    farm.settings.setFlag(K::AlarmOffline, offlineAlarm);
    farm.start();
    farm.connect(9, u"other"_s); // keeps the farm from falling to 0 online
    const RigKey key = farm.connect(1, u"r1"_s);
    QCOMPARE(farm.recorder.shownTexts(), (QStringList{u"other\r\n上线"_s, u"r1\r\n上线"_s}));
    farm.recorder.shown.clear();

    farm.drop(1);
    // Stops at the limit on the way. For 181 s the clock moves 180, where nothing may be pushed
    // yet, and then 1 more; for 170 s the second step is 0.
    const int first = qMin(secondsAway, AlarmRules::LongOfflineSeconds);
    farm.clock.advance(first);
    farm.rules->checkOutages();
    QVERIFY(farm.recorder.pushed.isEmpty());
    farm.clock.advance(secondsAway - first);
    farm.rules->checkOutages();
    // The rig returns on a new connection number but must get its old key, as the rules can end
    // the outage only if they know it for the same rig.
    if (comesBack)
        QCOMPARE(farm.connect(2, u"r1"_s), key);
    // However long it stays away, one outage is one notice.
    for (int i = 0; i < 3; ++i) {
        farm.clock.advance(600);
        farm.rules->checkOutages();
    }

    QTEST(farm.recorder.shownTexts(), "shown");
    QTEST(farm.recorder.pushedContents(), "pushed");
}

// Rigs that fall silent together share one push naming them all, but each has a popup of its own.
// Both go out after the check has returned, hence settle().
void AlarmRulesTest::silentRigsOnePush()
{
    AlarmFarm farm;
    farm.start();
    for (ConnectionId c = 1; c <= 3; ++c)
        farm.connect(c, u"r%1"_s.arg(c));
    farm.clock.advance(100);
    farm.connect(4, u"r4"_s); // heard from lately: not silent

    // The first three rigs have now been quiet for 181 s, just over three minutes, and r4 for 81
    // s.
    farm.clock.advance(81);
    QCOMPARE(farm.registry.checkSilence().size(), 3);
    AlarmFarm::settle();

    QCOMPARE(textsOf(farm.recorder.shown, AlarmKind::Silent),
             (QStringList{u"r1\r\n,已经超过三分钟没有动静了，可能已经断线。"_s,
                          u"r2\r\n,已经超过三分钟没有动静了，可能已经断线。"_s,
                          u"r3\r\n,已经超过三分钟没有动静了，可能已经断线。"_s}));
    QCOMPARE(farm.recorder.shown.size(), 3); // no offline popup besides
    QCOMPARE(farm.recorder.pushedContents(), QStringList{u"r1、r2、r3，已经超过三分钟没有数据更新"_s});
    QCOMPARE(farm.recorder.pushed.first().first, u"矿机宕机告警"_s);

    // A silent rig was pushed already: no long-offline notice follows.
    farm.clock.advance(400);
    // Only the outage check runs here. r4 has been quiet for 481 s by now, but without
    // checkSilence() that raises nothing.
    farm.rules->checkOutages();
    QCOMPARE(farm.recorder.pushed.size(), 1);
}

// With the taskbar setting on, a notice is presented only while the window is minimised; with it
// off, the window's state does not hold it back.
void AlarmRulesTest::taskbarGate_data()
{
    QTest::addColumn<bool>("taskbarOnly");
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<bool>("presented");

    QTest::newRow("window shown") << false << false << true;
    QTest::newRow("taskbar alarm, window shown") << true << false << false;
    QTest::newRow("taskbar alarm, minimised") << true << true << true;
}

void AlarmRulesTest::taskbarGate()
{
    QFETCH(bool, taskbarOnly);
    QFETCH(bool, minimised);
    QFETCH(bool, presented);

    AlarmFarm farm;
    farm.settings.setFlag(K::AlarmTaskbarOnly, taskbarOnly);
    farm.start();
    // Set before the drop, because the gate is decided when the notice is raised.
    farm.minimised = minimised;
    farm.connect(9, u"other"_s); // keeps the farm from falling to 0 online
    farm.connect(1, u"r1"_s);
    farm.drop(1);

    QCOMPARE(farm.recorder.shown.size(), presented ? 1 : 0);
    // The registry logs the drop in its own words; the rules add no second line.
    for (const RunLogEntry& entry : farm.log.entries())
        QVERIFY2(!entry.text.startsWith(u"断线提示"_s), qPrintable(entry.text));
    if (presented) {
        // No popup or sound setting was saved, so these are the values a notice carries by
        // default.
        const AlarmNotice& n = farm.recorder.shown.first();
        QVERIFY(n.showPopup && n.playSound);
        QCOMPARE(n.popupSeconds, 10);
        QVERIFY(n.popupOnTop);
        QCOMPARE(n.soundFile, farm.dir.filePath(u"RING.mp3"_s));
        QCOMPARE(n.picture(), AlarmPicture::Warning);
    }
}

// The fault is raised when the last online rig goes, not at each drop, and is both shown and
// pushed. It stays a single notice until some rig is online again.
void AlarmRulesTest::monitorFaultOncePerEpisode()
{
    AlarmFarm farm;
    farm.start();
    farm.connect(1, u"r1"_s);
    farm.connect(2, u"r2"_s);
    farm.drop(1);
    QVERIFY(textsOf(farm.recorder.pushed, AlarmKind::MonitorFault).isEmpty());

    farm.drop(2);
    const QString fault = u"监控端在线矿机数为0，可能监控端网络出现故障。"_s;
    QCOMPARE(textsOf(farm.recorder.pushed, AlarmKind::MonitorFault), QStringList{fault});
    QCOMPARE(textsOf(farm.recorder.shown, AlarmKind::MonitorFault), QStringList{fault});
    // Later silence and outage checks find the farm still at 0 online and must not take that for a
    // new fault.
    farm.clock.advance(400);
    farm.registry.checkSilence();
    farm.rules->checkOutages();
    AlarmFarm::settle();
    QCOMPARE(textsOf(farm.recorder.pushed, AlarmKind::MonitorFault).size(), 1);

    // A rig back online ends the episode; losing it again is a new one.
    farm.connect(3, u"r1"_s);
    farm.drop(3);
    QCOMPARE(textsOf(farm.recorder.pushed, AlarmKind::MonitorFault).size(), 2);
}

// Stopping the service takes the online count to 0 just as a network fault does, yet must give no
// popup, push or log line.
void AlarmRulesTest::serviceStopRaisesNothing()
{
    AlarmFarm farm;
    farm.start();
    farm.connect(1, u"r1"_s);
    farm.connect(2, u"r2"_s);
    const std::size_t logged = farm.log.entries().size();

    // MonitorService::stop(): every rig offline, then runningChanged(false).
    farm.registry.markAllOffline();
    farm.rules->setServiceRunning(false);
    AlarmFarm::settle();
    farm.clock.advance(400);
    farm.rules->checkOutages();

    QVERIFY(farm.recorder.shown.isEmpty());
    QVERIFY(farm.recorder.pushed.isEmpty());
    QCOMPARE(farm.log.entries().size(), logged);
}

// A single connect brings both the rig and its hot figures. The online notice must come first, or
// the operator would read of a temperature on a rig not yet announced.
void AlarmRulesTest::onlineHotShowsBothInOrder()
{
    AlarmFarm farm;
    farm.settings.setFlag(K::AlarmOnline, true);
    farm.start();
    farm.connect(1, u"r1"_s, u"ETH"_s, u"GPU0[95℃（60）,30.000Mh/s]"_s);

    QStringList titles;
    for (const AlarmNotice& n : farm.recorder.shown)
        titles << n.title;
    QCOMPARE(titles, (QStringList{u"上线提示"_s, u"温度告警"_s}));
}

// Only a fault that still holds when the waiting time ends is pushed; cooling down or leaving in
// between cancels it.
void AlarmRulesTest::pushWaitsForTheRigToSettle_data()
{
    QTest::addColumn<QString>("then"); // what the rig does 30 s after it came online hot
    QTest::addColumn<bool>("pushed");

    QTest::newRow("stays hot") << u"hot"_s << true;
    QTest::newRow("cools down") << u"cool"_s << false;
    QTest::newRow("leaves") << u"leaves"_s << false;
}

// Walks the clock through the 70 s wait: checks at 30 and 69 s must push nothing, and the one at
// 70 s decides.
void AlarmRulesTest::pushWaitsForTheRigToSettle()
{
    QFETCH(QString, then);
    QFETCH(bool, pushed);

    AlarmFarm farm;
    // An empty value falls back to the default wait. The other tests see their pushes at once,
    // without moving the clock.
    farm.settings.setValue(K::PushSettleSeconds, QString()); // the default: 70 s
    farm.start();
    farm.connect(9, u"other"_s); // keeps the farm from falling to 0 online
    const QString hot = u"GPU0[95℃（60）,30.000Mh/s]"_s;
    farm.connect(1, u"r1"_s, u"ETH"_s, hot);
    // Popup and sound do not wait.
    QCOMPARE(textsOf(farm.recorder.shown, AlarmKind::Temperature).size(), 1);
    QVERIFY(farm.recorder.pushed.isEmpty());

    farm.clock.advance(30);
    if (then == u"cool")
        farm.report(1, u"GPU0[60℃（60）,30.000Mh/s]"_s);
    else if (then == u"leaves")
        farm.drop(1);
    else
        farm.report(1, u"GPU0[96℃（60）,30.000Mh/s]"_s);
    farm.rules->checkSettling();
    QVERIFY(farm.recorder.pushed.isEmpty());

    farm.clock.advance(39);
    farm.rules->checkSettling();
    QVERIFY(farm.recorder.pushed.isEmpty());
    farm.clock.advance(1);
    farm.rules->checkSettling();
    // The push quotes 95, the reading that raised the alarm, although the rig has since reported
    // 96. The text holds a backslash followed by an n, not a line break.
    QCOMPARE(farm.recorder.pushedContents(),
             pushed ? QStringList{u"r1，GPU0：目前温度为95\\n高于预设温度:85"_s} : QStringList{});
    QCOMPARE(farm.recorder.pushed.size(), pushed ? 1 : 0);
    if (pushed)
        QCOMPARE(farm.recorder.pushed.first().sources, QStringList{u"10.0.0.1"_s});

    // A rig that left before it settled: its outage is no push either.
    farm.clock.advance(200);
    farm.rules->checkOutages();
    QCOMPARE(farm.recorder.pushed.size(), pushed ? 1 : 0);
    QCOMPARE(farm.rules->pushesWaiting(), 0);
}
