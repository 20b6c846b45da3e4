/*
 * Checks how stored alarm keys become the config that alarms go by, what texts the notices carry,
 * and when a popup or sound is let through. Settings hold strings; AlarmSettings::load reads them
 * into a record, and meaning() turns the record into an AlarmConfig plus a list of problems. Where
 * a _data function exists, QtTest runs the function of the same name once per row. Tests that need
 * Settings make their own in a temporary directory, so no stored value passes from row to row.
 */
#include "tst_alarmsettings.h"

#include "alarms/alarmgate.h"
#include "alarms/alarmnotice.h"
#include "alarms/alarmsettings.h"
#include "alarms/alarmtexts.h"
#include "base/settings.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

using Values = QList<std::pair<SettingKey, QString>>;
// The alias is more than shorthand: the comma inside std::pair<SettingKey, QString> would split a
// macro argument in two, here and in QFETCH.
Q_DECLARE_METATYPE(Values)
// Changes to the defaults that a row expects.
using Expect = std::function<void(AlarmConfig&)>;
Q_DECLARE_METATYPE(Expect)
Q_DECLARE_METATYPE(AlarmNotice)

namespace {

// What a fresh install alarms by: the defaults of the keys.
AlarmConfig defaultsIn(const QTemporaryDir& dir)
{
    // Filled by position: taskbar only, online, offline, temperature limit, the two hashrate
    // limits, sound, its file, popup, its seconds, on top. Neighbours share types, so swapped
    // values would still compile. nullopt is no hashrate limit; the default sound is expected
    // beside config.ini.
    return {false,        false,        true, 85,
            std::nullopt, std::nullopt, true, QDir(dir.path()).filePath(u"RING.mp3"_s),
            true,         10,           true};
}

} // namespace

void AlarmSettingsTest::read_data()
{
    namespace K = SettingKeys;
    QTest::addColumn<Values>("values");
    QTest::addColumn<Expect>("expect");
    QTest::addColumn<QStringList>("problems");

    QTest::newRow("absent: defaults") << Values{} << Expect([](AlarmConfig&) {}) << QStringList{};
    QTest::newRow("every key set")
        << Values{{K::AlarmTaskbarOnly, u"真"_s}, {K::AlarmOnline, u"真"_s},
                  {K::AlarmOffline, u"假"_s},     {K::AlarmTemperature, u"80"_s},
                  {K::AlarmHashrateH, u"99"_s},   {K::AlarmHashrateMh, u"9"_s},
                  {K::AlarmSoundOn, u"假"_s},     {K::AlarmSoundFile, u"/x/a.mp3"_s},
                  {K::AlarmPopupOn, u"假"_s},     {K::AlarmPopupSeconds, u"30"_s},
                  {K::AlarmPopupOnTop, u"假"_s}}
        << Expect([](AlarmConfig& c) {
               // Differs from the defaults in every field, so a key that is not read shows up.
               c = {true, true, false, 80, 99, 9, false, u"/x/a.mp3"_s, false, 30, false};
           })
        << QStringList{};
    // An empty value is not an absent one: temperature becomes 0 instead of 85 and the stay time 0
    // instead of 10. An empty hashrate means no limit, which is the default already, so the lambda
    // leaves it out.
    QTest::newRow("empty values: off, 停留时间 0") << Values{{K::AlarmTemperature, QString()},
                                                             {K::AlarmHashrateH, QString()},
                                                             {K::AlarmPopupSeconds, QString()}}
                                                   << Expect([](AlarmConfig& c) {
                                                          c.temperatureLimit = 0;
                                                          c.popupSeconds = 0;
                                                      })
                                                   << QStringList{};
    // The stay time is read leniently: "abc" becomes 0 and no problem is listed, while the same
    // word as a temperature is reported two rows further down.
    QTest::newRow("temperature 0, 停留时间 not a number")
        << Values{{K::AlarmTemperature, u"0"_s}, {K::AlarmPopupSeconds, u"abc"_s}}
        << Expect([](AlarmConfig& c) {
               c.temperatureLimit = 0;
               c.popupSeconds = 0;
           })
        << QStringList{};
    // A refused temperature falls to 0, not back to 85. Refused hashrates end as no limit, the
    // default, so they appear among the problems but not in the lambda.
    QTest::newRow("hand-edited thresholds out of range or not whole")
        << Values{{K::AlarmTemperature, u"-5"_s},
                  {K::AlarmHashrateH, u"150"_s},
                  {K::AlarmHashrateMh, u"2.5"_s}}
        << Expect([](AlarmConfig& c) { c.temperatureLimit = 0; })
        << QStringList{AlarmTexts::BadSetting.arg(u"告警温度"_s, u"-5"_s),
                       AlarmTexts::BadSetting.arg(u"Z和X算力"_s, u"150"_s),
                       AlarmTexts::BadSetting.arg(u"E算力"_s, u"2.5"_s)};
    // 99 passes with its blanks trimmed; 10 for the other hashrate is already too much, where the
    // full row above has 9 accepted. The temperature problem comes first although its key is
    // stored last, so the order is the reader's.
    QTest::newRow("limits just below the caps, blanks around")
        << Values{{K::AlarmHashrateH, u" 99 "_s},
                  {K::AlarmHashrateMh, u"10"_s},
                  {K::AlarmTemperature, u"abc"_s}}
        << Expect([](AlarmConfig& c) {
               c.hashrateLimitH = 99;
               c.temperatureLimit = 0;
           })
        << QStringList{AlarmTexts::BadSetting.arg(u"告警温度"_s, u"abc"_s),
                       AlarmTexts::BadSetting.arg(u"E算力"_s, u"10"_s)};
    // The offline alarm is on by default, so an unknown word that fell back to the default would
    // fail this row.
    QTest::newRow("switch with another word: off")
        << Values{{K::AlarmOffline, u"yes"_s}} << Expect([](AlarmConfig& c) {
               c.offlineAlarm = false; // only "真" is on
           })
        << QStringList{};
}

void AlarmSettingsTest::read()
{
    QFETCH(Values, values);
    QFETCH(Expect, expect);
    QFETCH(QStringList, problems);

    QTemporaryDir dir;
    Settings settings(dir.filePath(u"config.ini"_s), dir.filePath(u"install.ini"_s));
    for (const auto& [key, value] : values)
        QVERIFY(settings.setValue(key, value));
    AlarmConfig expected = defaultsIn(dir);
    expect(expected);

    const AlarmSettings::Reading reading = AlarmSettings::load(settings).meaning();
    QCOMPARE(reading.config, expected);
    QCOMPARE(reading.problems, problems);
}

// Follows one record through save and load, then through a second save after the popup's switch
// has changed. Numbers are set as text, because the record holds strings and meaning() does the
// parsing.
void AlarmSettingsTest::writeReadsBack()
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(u"config.ini"_s), dir.filePath(u"install.ini"_s));
    AlarmSettings stored = AlarmSettings::load(settings);
    stored.taskbarOnly = true;
    stored.onlineAlarm = true;
    stored.offlineAlarm = false;
    stored.temperature = u"0"_s;
    stored.hashrateMh = u"7"_s;
    stored.sound = false;
    stored.soundFile = u"/a/b.wav"_s;
    stored.popupSeconds = u"0"_s;
    QSignalSpy changed(&settings, &Settings::changed);
    QVERIFY(stored.save(settings));
    // One save of the record: one write of config.ini, one notice naming what changed.
    QCOMPARE(settings.writes(), 1);
    QCOMPARE(changed.count(), 1);
    // Eight fields were assigned above, each to something other than its default: three switches,
    // temperature, one hashrate, sound, its file and the stay time. Fields left as loaded are not
    // named.
    QCOMPARE(changed.at(0).at(0).value<QList<SettingKey>>().size(), 8);
    QCOMPARE(settings.value(SettingKeys::AlarmOffline), Settings::Off);
    QCOMPARE(settings.value(SettingKeys::AlarmHashrateH), QString());
    QCOMPARE(AlarmSettings::load(settings), stored);
    // The same record as numbers: "0" and "7" become 0 and 7, the hashrate left empty becomes
    // nullopt, and popup and on-top keep their default true.
    const AlarmConfig config{true, true, false, 0, std::nullopt, 7, false, u"/a/b.wav"_s, true, 0, true};
    QCOMPARE(AlarmSettings::load(settings).meaning().config, config);
    QVERIFY(AlarmSettings::load(settings).meaning().problems.isEmpty());
    // The popup's own switch is not the window's: a save leaves it alone.
    QVERIFY(AlarmSettings::savePopupOnTop(settings, false));
    // This record was loaded while the switch was on and still holds that value, so a save that
    // wrote it would turn the switch back on.
    QVERIFY(stored.save(settings));
    QVERIFY(!AlarmSettings::load(settings).popupOnTop);
}

// Texts come in two groups: title and text for the popup, then first, content and remark for the
// push. A notice meant for one of them leaves the other group empty, as the first four rows do.
void AlarmSettingsTest::noticeTexts_data()
{
    QTest::addColumn<AlarmNotice>("notice");
    QTest::addColumn<QStringList>("texts"); // title, text, first, content, remark

    const QDateTime t;
    QTest::newRow("online") << AlarmNotices::online(u"r1"_s, t)
                            << QStringList{u"上线提示"_s, u"r1\r\n上线"_s, {}, {}, {}};
    QTest::newRow("offline") << AlarmNotices::offline(u"r1"_s, t)
                             << QStringList{u"断线提示"_s, u"矿工：r1\r\n与监控器断开连接"_s, {}, {}, {}};
    QTest::newRow("silent popup")
        << AlarmNotices::silent(u"r1"_s, t)
        << QStringList{u"断线提示"_s, u"r1\r\n,已经超过三分钟没有动静了，可能已经断线。"_s, {}, {}, {}};
    QTest::newRow("silent push") << AlarmNotices::silentPush({u"a"_s, u"b"_s}, t)
                                 << QStringList{{},
                                                {},
                                                u"矿机宕机告警"_s,
                                                u"a、b，已经超过三分钟没有数据更新"_s,
                                                u"矿机宕机，请尽快处理"_s};
    QTest::newRow("long offline") << AlarmNotices::longOffline(u"r1"_s, t)
                                  << QStringList{u"断线提示"_s, u"r1\r\n,离线时间已经超过3分钟。"_s,
                                                 u"矿机离线告警"_s, u"r1，离线时间已经超过3分钟"_s,
                                                 u"矿机离线，请尽快处理"_s};
    QTest::newRow("temperature") << AlarmNotices::temperature(u"r1"_s, 2, u"90"_s, 85, t)
                                 << QStringList{u"温度告警"_s, u"r1:GPU2，当前温度：90，高于预设温度：85"_s,
                                                u"矿机温度告警"_s,
                                                u"r1，GPU2：目前温度为90\\n高于预设温度:85"_s,
                                                u"矿机温度过高，请注意处理"_s};
    // The popup text carries the unit, while the push content gives the bare number.
    QTest::newRow("hashrate H/s") << AlarmNotices::hashrate(u"r1"_s, 0, u"120.5"_s, u"H/s"_s, 200, t)
                                  << QStringList{
                                         u"算力告警"_s, u"r1:GPU0，当前算力：120.5H/s，低于预设算力200"_s,
                                         u"矿机算力告警"_s, u"r1，GPU0：目前算力为120.5\\n低于预设算力:200"_s,
                                         u"矿机算力异常，请尽快处理"_s};
    QTest::newRow("hashrate Mh/s") << AlarmNotices::hashrate(u"r1"_s, 1, u"4.5"_s, u"Mh/s"_s, 5, t)
                                   << QStringList{
                                          u"算力告警"_s, u"r1:GPU1，当前算力：4.5Mh/s，低于预设算力5"_s,
                                          u"矿机算力告警"_s, u"r1，GPU1：目前算力为4.5\\n低于预设算力:5"_s,
                                          u"矿机算力异常，请尽快处理"_s};
    QTest::newRow("monitor fault") << AlarmNotices::monitorFault(t)
                                   << QStringList{u"监控故障告警"_s,
                                                  u"监控端在线矿机数为0，可能监控端网络出现故障。"_s,
                                                  u"监控故障告警"_s,
                                                  u"监控端在线矿机数为0，可能监控端网络出现故障。"_s,
                                                  u"请检测监控端"_s};
}

void AlarmSettingsTest::noticeTexts()
{
    QFETCH(AlarmNotice, notice);
    QFETCH(QStringList, texts);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments. QString compares null and empty as equal, so {} in a row matches either.
    QCOMPARE((QStringList{notice.title, notice.text, notice.first, notice.content, notice.remark}), texts);
    // The push's "\n" is a backslash and an n, never a line break.
    QVERIFY(!notice.content.contains(u'\n'));
    // The run log gets one line.
    QVERIFY(!AlarmNotices::logLine(notice).contains(u'\n'));
    QVERIFY(AlarmNotices::logLine(notice).contains(notice.rig));
}

// The rule behind the rows: with taskbar-only set, popup and sound are both held back until the
// window is minimised; without it the window's state does not matter. Past that, each follows its
// own switch.
void AlarmSettingsTest::gate_data()
{
    QTest::addColumn<bool>("popup");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("taskbarOnly");
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<bool>("showPopup");
    QTest::addColumn<bool>("playSound");

    QTest::newRow("both, window shown") << true << true << false << false << true << true;
    QTest::newRow("taskbar only, window shown") << true << true << true << false << false << false;
    QTest::newRow("taskbar only, minimised") << true << true << true << true << true << true;
    QTest::newRow("sound only") << false << true << false << false << false << true;
    QTest::newRow("popup only, minimised") << true << false << true << true << true << false;
    QTest::newRow("neither") << false << false << false << true << false << false;
}

void AlarmSettingsTest::gate()
{
    QFETCH(bool, popup);
    QFETCH(bool, sound);
    QFETCH(bool, taskbarOnly);
    QFETCH(bool, minimised);
    AlarmConfig config;
    config.popup = popup;
    config.sound = sound;
    config.taskbarOnly = taskbarOnly;
    const AlarmGate::Decision decision = AlarmGate::decide(config, minimised);
    // QTEST takes the expected value from the column it names, so the two result columns need no
    // QFETCH.
    QTEST(decision.popup, "showPopup");
    QTEST(decision.sound, "playSound");
}
