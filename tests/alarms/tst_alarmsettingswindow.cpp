/*
 * Works the alarm settings window through key presses and mouse clicks and checks what it shows,
 * warns about and stores. Each test builds an AlarmFixture, with preset keys where it needs them,
 * and then an OpenWindow on top of it; the fixture comes first because the window works on its
 * settings and prompter. Controls are found by object name. Results are read from the widgets,
 * from the messages the prompter recorded and from the config file through onDisk.
 */
#include "tst_alarmsettingswindow.h"

#include "alarmfixture.h"
#include "alarms/alarmsettingswindow.h"
#include "alarms/alarmsound.h"
#include "alarms/alarmtexts.h"
#include "base/runlog.h"
#include "support/manualclock.h"
#include "support/testfiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

const QString DefaultSound = u"/opt/rigmonitor/RING.mp3"_s;

// The window with a sound whose check program is missing: nothing plays.
struct OpenWindow {
    explicit OpenWindow(AlarmFixture& fx, const QString& checkProgram = u"/nonexistent/soundcheck"_s)
        : log(clock), sound(log, checkProgram),
          window(AlarmSettingsWindow::open(nullptr, fx.settings(), fx.prompter(), sound, DefaultSound))
    {}
    // The window may be gone by now, closed by a test; the QPointer is then null and delete does
    // nothing. A window still there goes before the sound and log, as members are destroyed after
    // this body.
    ~OpenWindow() { delete window.data(); }

    // A name that matches nothing gives a warning and null, so the test output tells which control
    // was missed.
    template <typename Control> Control* find(const QString& name) const
    {
        auto* control = window->findChild<Control*>(name);
        if (!control)
            qWarning("no control %s", qPrintable(name));
        return control;
    }
    QCheckBox* check(const QString& name) const { return find<QCheckBox>(name); }
    QLineEdit* edit(const QString& name) const { return find<QLineEdit>(name); }
    void click(const QString& name) const { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }

    // Order matters: members are built top to bottom, the log takes the clock, the sound takes the
    // log and the window takes the sound.
    ManualClock clock;
    RunLog log;
    AlarmSound sound;
    QPointer<AlarmSettingsWindow> window;
};

// Goes through key events, so the box's input checks apply, which setText would pass by. An empty
// text just empties the box.
void clearAndType(QLineEdit* edit, const QString& text)
{
    // As the operator does it: select everything, then type over it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

// QtTest runs this after each test function and each data row, so a settings window left open does
// not reach the next one.
void AlarmSettingsWindowTest::cleanup()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<AlarmSettingsWindow*>(window))
            delete window;
}

void AlarmSettingsWindowTest::freshConfigShowsDefaults()
{
    AlarmFixture fx;
    OpenWindow open(fx);
    QVERIFY(open.window->isVisible());
    QCOMPARE(open.window->windowTitle(), AlarmTexts::SettingsTitle);
    QCOMPARE(open.window->size(), QSize(565, 528));
    QCOMPARE(open.window->minimumSize(), open.window->maximumSize());
    const Qt::WindowFlags flags = open.window->windowFlags();
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(!open.window->parentWidget()); // an owned window would stay out of the taskbar
    QCOMPARE(open.window->frameGeometry().center(),
             QGuiApplication::primaryScreen()->availableGeometry().center());

    QVERIFY(!open.check(u"选择框_任务栏告警"_s)->isChecked());
    QVERIFY(!open.check(u"选择框_上线告警"_s)->isChecked());
    QVERIFY(open.check(u"选择框_断线告警"_s)->isChecked());
    QVERIFY(open.check(u"选择框_声音告警"_s)->isChecked());
    QVERIFY(open.check(u"选择框_弹窗告警"_s)->isChecked());
    QCOMPARE(open.edit(u"编辑框_告警温度"_s)->text(), u"85"_s); // what the rules use while the key is absent
    // No hashrate limit is set by default, and the box shows that as empty, not as 0.
    QCOMPARE(open.edit(u"编辑框_ZEC或XMR阈值"_s)->text(), QString());
    QCOMPARE(open.edit(u"编辑框_ETH或ETC阈值"_s)->text(), QString());
    QCOMPARE(open.edit(u"编辑框_停留时间"_s)->text(), u"10"_s);
    QCOMPARE(open.edit(u"编辑框_音频地址"_s)->text(), DefaultSound);
    // Opening writes nothing.
    QVERIFY(!QFile::exists(fx.configPath()));
}

// The ZEC/XMR box holds values below 100 and the ETH/ETC box below 10. The digit that reaches the
// limit is taken back with a warning: typing 250 passes 2 and 25, then the last 0 is dropped and
// 25 stays.
void AlarmSettingsWindowTest::thresholdRefusedAsTyped_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // and stored on 保存
    QTest::addColumn<QString>("title"); // empty: no warning
    QTest::addColumn<QString>("text");

    const QString zec = u"编辑框_ZEC或XMR阈值"_s;
    const QString eth = u"编辑框_ETH或ETC阈值"_s;
    QTest::newRow("ZEC/XMR 99") << zec << u"99"_s << u"99"_s << QString() << QString();
    // A minus sign is taken here and stored as typed, without a warning.
    QTest::newRow("ZEC/XMR negative") << zec << u"-5"_s << u"-5"_s << QString() << QString();
    QTest::newRow("ZEC/XMR 100") << zec << u"100"_s << u"10"_s << AlarmTexts::ZecXmrTooLargeTitle
                                 << AlarmTexts::ZecXmrTooLarge;
    QTest::newRow("ZEC/XMR 250") << zec << u"250"_s << u"25"_s << AlarmTexts::ZecXmrTooLargeTitle
                                 << AlarmTexts::ZecXmrTooLarge;
    QTest::newRow("ETH/ETC 9") << eth << u"9"_s << u"9"_s << QString() << QString();
    QTest::newRow("ETH/ETC 10") << eth << u"10"_s << u"1"_s << AlarmTexts::EthTooLargeTitle
                                << AlarmTexts::EthTooLarge;
    QTest::newRow("ETH/ETC 50") << eth << u"50"_s << u"5"_s << AlarmTexts::EthTooLargeTitle
                                << AlarmTexts::EthTooLarge;
    QTest::newRow("letters ignored") << eth << u"a7b"_s << u"7"_s << QString() << QString();
}

void AlarmSettingsWindowTest::thresholdRefusedAsTyped()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, title);
    QFETCH(QString, text);

    AlarmFixture fx;
    OpenWindow open(fx);
    QLineEdit* edit = open.edit(box);
    // Nothing is said until the keystroke that makes the value too large.
    QTest::keyClicks(edit, typed.chopped(1));
    QVERIFY(fx.prompter().messages().isEmpty());
    // The last character goes in alone, so a warning can be tied to it. For "9" the part typed
    // before is empty.
    QTest::keyClick(edit, typed.back().toLatin1());
    QCOMPARE(edit->text(), shown);
    if (title.isEmpty()) {
        QVERIFY(fx.prompter().messages().isEmpty());
    } else {
        // Taking the digit back changes the text again, and that must not bring a second warning.
        QCOMPARE(fx.prompter().messages().size(), 1);
        const auto& message = fx.prompter().messages().first();
        QCOMPARE(message.kind, RecordingPrompter::Message::Kind::Warn);
        QCOMPARE(message.title, title);
        QCOMPARE(message.text, text);
    }
    open.click(u"按钮_保存"_s);
    const SettingKey key =
        box.contains(u"ZEC"_s) ? SettingKeys::AlarmHashrateH : SettingKeys::AlarmHashrateMh;
    QCOMPARE(fx.onDisk(key), std::optional(shown));
}

void AlarmSettingsWindowTest::clearedValuesStayCleared()
{
    AlarmFixture fx({{SettingKeys::AlarmHashrateH, u"50"_s},
                     {SettingKeys::AlarmHashrateMh, u"5"_s},
                     {SettingKeys::AlarmPopupSeconds, u"30"_s}});
    {
        OpenWindow open(fx);
        QCOMPARE(open.edit(u"编辑框_ZEC或XMR阈值"_s)->text(), u"50"_s);
        QCOMPARE(open.edit(u"编辑框_ETH或ETC阈值"_s)->text(), u"5"_s);
        for (const QString& box : {u"编辑框_ZEC或XMR阈值"_s, u"编辑框_ETH或ETC阈值"_s, u"编辑框_停留时间"_s})
            clearAndType(open.edit(box), QString());
        open.click(u"按钮_保存退出"_s);
    }
    // An optional holding an empty string: the key must be there with no value. An empty optional
    // would not compare equal.
    QCOMPARE(fx.onDisk(SettingKeys::AlarmHashrateH), std::optional(QString()));
    QCOMPARE(fx.onDisk(SettingKeys::AlarmHashrateMh), std::optional(QString()));
    QCOMPARE(fx.onDisk(SettingKeys::AlarmPopupSeconds), std::optional(QString()));
    // Opened again, an emptied stay time is not mistaken for a missing one.
    OpenWindow again(fx);
    QCOMPARE(again.edit(u"编辑框_停留时间"_s)->text(), QString());
    QCOMPARE(again.edit(u"编辑框_ZEC或XMR阈值"_s)->text(), QString());
}

void AlarmSettingsWindowTest::leaving_data()
{
    QTest::addColumn<QString>("how"); // a button's name, or "Esc"
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("保存") << u"按钮_保存"_s << true << true;
    QTest::newRow("保存并退出") << u"按钮_保存退出"_s << true << false;
    QTest::newRow("退出") << u"按钮_退出"_s << false << false;
    QTest::newRow("Esc") << u"Esc"_s << false << false;
}

void AlarmSettingsWindowTest::leaving()
{
    QFETCH(QString, how);
    QFETCH(bool, stored);
    QFETCH(bool, staysOpen);

    AlarmFixture fx;
    OpenWindow open(fx);
    QTest::mouseClick(open.check(u"选择框_上线告警"_s), Qt::LeftButton);
    QTest::mouseClick(open.check(u"选择框_弹窗告警"_s), Qt::LeftButton);
    // Retyping the default 85 leaves the value equal, so the key is stored but does not count as
    // changed below.
    clearAndType(open.edit(u"编辑框_告警温度"_s), u"85"_s);
    clearAndType(open.edit(u"编辑框_停留时间"_s), u"-3"_s); // digits only: the minus is refused
    QSignalSpy changed(&fx.settings(), &Settings::changed);
    if (how == u"Esc")
        QTest::keyClick(open.window, Qt::Key_Escape);
    else
        open.click(how);
    // Closing may take a turn of the event loop and may delete the window, so the check retries
    // and tests the pointer before asking for visibility.
    QTRY_COMPARE(bool(open.window) && open.window->isVisible(), staysOpen);

    using namespace SettingKeys;
    // The fixture began without a config file, so finding none now shows the edits were dropped.
    if (!stored) {
        QVERIFY(!QFile::exists(fx.configPath()));
        return;
    }
    const std::optional<QString> on(Settings::On), off(Settings::Off);
    // Fields are stored whether touched or not: taskbar-only and sound with their defaults, both
    // hashrates as empty values.
    QCOMPARE(fx.onDisk(AlarmTaskbarOnly), off);
    QCOMPARE(fx.onDisk(AlarmOnline), on);
    QCOMPARE(fx.onDisk(AlarmOffline), on);
    QCOMPARE(fx.onDisk(AlarmTemperature), std::optional(u"85"_s));
    QCOMPARE(fx.onDisk(AlarmHashrateH), std::optional(QString()));
    QCOMPARE(fx.onDisk(AlarmHashrateMh), std::optional(QString()));
    QCOMPARE(fx.onDisk(AlarmSoundOn), on);
    QCOMPARE(fx.onDisk(AlarmSoundFile), std::optional(DefaultSound));
    QCOMPARE(fx.onDisk(AlarmPopupOn), off);
    QCOMPARE(fx.onDisk(AlarmPopupSeconds), std::optional(u"3"_s));
    // One save of the whole window, one write and one notice: a kill or a full
    // disk leaves all or nothing, and the rules read the section once.
    QCOMPARE(fx.settings().writes(), 1);
    QCOMPARE(changed.count(), 1);
    const auto keys = changed.at(0).at(0).value<QList<SettingKey>>();
    // The keys whose value differs from what was read before: the rest were
    // stored as their defaults read.
    QCOMPARE(keys.size(), 4);
    // Two switches were clicked and the stay time went from 10 to 3. The sound file counts too,
    // though untouched: its box was filled with DefaultSound, which is not what the absent key
    // read as. Offline, temperature and sound on equal their defaults and are left out.
    for (const SettingKey& key : {AlarmOnline, AlarmPopupOn, AlarmPopupSeconds, AlarmSoundFile})
        QVERIFY2(Settings::touches(keys, key), qPrintable(key.key));
}

void AlarmSettingsWindowTest::soundButtonsFollowTheSwitch()
{
    AlarmFixture fx({{SettingKeys::AlarmSoundOn, Settings::Off}});
    OpenWindow open(fx);
    auto* choose = open.find<QPushButton>(u"按钮_设置报警声音"_s);
    auto* test = open.find<QPushButton>(u"按钮_测试声音"_s);
    QCheckBox* soundOn = open.check(u"选择框_声音告警"_s);
    QVERIFY(!soundOn->isChecked());
    // The state is checked before each click, and the click sets up the next pass: off as stored,
    // on after the first click, off after the second.
    for (bool on : {false, true, false}) {
        QCOMPARE(choose->isEnabled(), on);
        QCOMPARE(test->isEnabled(), on);
        QTest::mouseClick(soundOn, Qt::LeftButton);
    }
}

void AlarmSettingsWindowTest::chooseAndTestSound()
{
    AlarmFixture fx;
    // A check program that notes which file it was given, then says it cannot play it.
    const QString check = fx.path(u"soundcheck"_s);
    const QString played = fx.path(u"played.txt"_s);
    QVERIFY(writeBytes(check, "#!/bin/sh\nprintf '%s' \"$1\" > '" + played.toUtf8() + "'\nexit 1\n"));
    QVERIFY(QFile::setPermissions(check, QFile::permissions(check) | QFileDevice::ExeOwner));
    const QString chosen = fx.path(u"bell.mp3"_s);
    QVERIFY(writeBytes(chosen, "ID3"));

    OpenWindow open(fx, check);
    open.click(u"按钮_设置报警声音"_s);
    // The dialog runs beside the window: the test goes on while it is open.
    auto* dialog = open.window->findChild<QFileDialog*>(u"通用对话框_选择音频"_s);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->nameFilters(), QStringList{AlarmTexts::SoundFilter});
    dialog->selectFile(chosen);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
    QCOMPARE(open.edit(u"编辑框_音频地址"_s)->text(), chosen);

    open.click(u"按钮_测试声音"_s);
    // Waiting for this state also means the script has ended, so played.txt can be read.
    QTRY_COMPARE(open.sound.state(), AlarmSound::State::Unavailable);
    // Nothing has been saved yet, so the path tested is the one in the box, not a stored one.
    QCOMPARE(readBytes(played), chosen.toUtf8());

    open.click(u"按钮_保存"_s);
    QCOMPARE(fx.onDisk(SettingKeys::AlarmSoundFile), std::optional(chosen));
}
