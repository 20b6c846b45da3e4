/*
 * Shows notices in a real AlarmPopup and checks what the operator sees and can do: texts, picture,
 * stay time, closing, and the always-on-top box with its stored value. The helpers reach the
 * popup's controls by object name, and notice() builds the input. The earlier tests call show()
 * directly; the last two go through PopupAndSound, which waits for the event loop and then picks
 * which of several notices to present. Each test makes its own AlarmFixture, which supplies the
 * settings and the file paths.
 */
#include "tst_alarmpopup.h"

#include "alarmfixture.h"
#include "alarms/alarmnotice.h"
#include "alarms/alarmpopup.h"
#include "alarms/alarmsettings.h"
#include "alarms/alarmsound.h"
#include "alarms/alarmtexts.h"
#include "alarms/popupandsound.h"
#include "base/runlog.h"
#include "support/manualclock.h"
#include "support/testfiles.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// findChild gives null for a name it does not know, so the strings passed here must match the
// object names the popup gives its controls.
QLabel* label(const AlarmPopup& popup, const QString& name)
{
    return popup.findChild<QLabel*>(name);
}

// The countdown is a child of the popup, which lets a test read its interval instead of waiting it
// out.
QTimer* stayTimer(const AlarmPopup& popup)
{
    return popup.findChild<QTimer*>(u"时钟_弹窗销毁"_s);
}

QCheckBox* onTopBox(const AlarmPopup& popup)
{
    return popup.findChild<QCheckBox*>(u"选择框_总在前"_s);
}

// Reads the flag the window really carries; the tests check the box separately, as the two could
// drift apart.
bool isOnTop(const AlarmPopup& popup)
{
    return popup.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// A notice as the rules hand it over, with the popup's settings of the moment.
AlarmNotice notice(const QString& title, const QString& text, int seconds = 10, bool onTop = true,
                   AlarmKind kind = AlarmKind::Offline)
{
    AlarmNotice n;
    n.kind = kind;
    n.title = title;
    n.text = text;
    n.showPopup = true;
    n.popupSeconds = seconds;
    n.popupOnTop = onTop;
    return n;
}

} // namespace

// One alarm kind for each picture. Of the hue, the test uses only which channels are 255, not the
// exact shade.
void AlarmPopupTest::showsTheNotice_data()
{
    QTest::addColumn<AlarmKind>("kind");
    QTest::addColumn<QColor>("hue"); // the picture's main colour, roughly
    QTest::newRow("warning") << AlarmKind::Temperature << QColor(Qt::red);
    QTest::newRow("ok") << AlarmKind::Online << QColor(Qt::green);
    QTest::newRow("info") << AlarmKind::Silent << QColor(Qt::blue);
}

void AlarmPopupTest::showsTheNotice()
{
    QFETCH(AlarmKind, kind);
    QFETCH(QColor, hue);

    AlarmFixture fx;
    AlarmPopup popup(fx.settings());
    QVERIFY(!popup.isVisible()); // nothing shows until the first notice
    popup.show(notice(u"矿机 A01 断线"_s, u"192.168.1.21 已断线，请检查。"_s, 10, true, kind));

    QVERIFY(popup.isVisible());
    QCOMPARE(popup.size(), QSize(289, 145));
    QVERIFY(popup.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(popup.testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(!popup.parentWidget());
    QCOMPARE(popup.frameGeometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    QCOMPARE(label(popup, u"标签_标题"_s)->text(), u"矿机 A01 断线"_s);
    QCOMPARE(label(popup, u"标签_弹窗"_s)->text(), u"192.168.1.21 已断线，请检查。"_s);
    QVERIFY(!label(popup, u"图片框_关闭"_s)->pixmap().isNull());
    QCOMPARE(onTopBox(popup)->text(), AlarmTexts::AlwaysOnTop);

    // The right picture: a pixel left of the mark inside the shield or disc has its colour.
    const QImage image = label(popup, u"图片框_弹窗"_s)->pixmap().toImage();
    QVERIFY(!image.isNull());
    QVERIFY(image.height() <= 64 && image.width() <= 72);
    // For a picture of 64 by 64 this is the pixel at 12, 32. Full opacity shows that it lies
    // inside the shape and not on a transparent surround.
    const QColor inside = image.pixelColor(image.width() / 5, image.height() / 2);
    QCOMPARE(inside.alpha(), 255);
    const int main = std::max({inside.red(), inside.green(), inside.blue()});
    // The hue's channel must be the strongest and the other two weaker. With red expected, a pixel
    // of 200, 40, 40 passes, while a grey of 90, 90, 90 fails at the green line.
    QCOMPARE(inside.red() == main, hue.red() == 255);
    QCOMPARE(inside.green() == main, hue.green() == 255);
    QCOMPARE(inside.blue() == main, hue.blue() == 255);
}

void AlarmPopupTest::stayTime_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("stayMs"); // 0: stays until closed
    QTest::newRow("3 s") << 3 << 3000;
    QTest::newRow("0 stays") << 0 << 0;
    // A year is 31,536,000,000 ms, more than an int holds. The expected interval is the largest
    // int cut down to whole seconds: 2,147,483,647 becomes 2,147,483,000 ms, a little under 25
    // days.
    QTest::newRow("a year: the longest a timer takes")
        << 365 * 86400 << std::numeric_limits<int>::max() / 1000 * 1000;
}

// Reads the interval off the timer, so even the longest row finishes at once. The timer must exist
// in the row with 0 seconds too, where it is merely not running.
void AlarmPopupTest::stayTime()
{
    QFETCH(int, seconds);
    QFETCH(int, stayMs);

    AlarmFixture fx;
    AlarmPopup popup(fx.settings());
    popup.show(notice(u"t"_s, u"x"_s, seconds));
    QTimer* timer = stayTimer(popup);
    QVERIFY(timer);
    QCOMPARE(timer->isActive(), stayMs > 0);
    if (stayMs > 0) {
        QCOMPARE(timer->interval(), stayMs);
        QVERIFY(timer->isSingleShot());
    }
    // A notice without a stay time stops the countdown of the one before.
    popup.show(notice(u"t2"_s, u"x2"_s, 0));
    QVERIFY(!timer->isActive());
    QVERIFY(popup.isVisible());
}

void AlarmPopupTest::closesByItselfAndNewNoticeRestarts()
{
    AlarmFixture fx;
    AlarmPopup popup(fx.settings());
    popup.show(notice(u"first"_s, u"one"_s, 1));
    QTest::qWait(600);
    QVERIFY(popup.isVisible());
    QElapsedTimer sinceSecond;
    // Started before show(), so the measured time cannot come out shorter than the countdown it is
    // compared with.
    sinceSecond.start();
    popup.show(notice(u"second"_s, u"two"_s, 1));
    QCOMPARE(label(popup, u"标签_标题"_s)->text(), u"second"_s);
    QCOMPARE(label(popup, u"标签_弹窗"_s)->text(), u"two"_s);
    // Past the first notice's second, the second one's second still runs.
    QTest::qWait(600);
    QVERIFY(popup.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!popup.isVisible(), 3000);
    // The 50 ms below a full second leave room for a coarse timer, which Qt allows to fire up to
    // 5% early.
    QVERIFY(sinceSecond.elapsed() >= 950);
}

// A stay time of 0 keeps the countdown out of it: when the popup disappears, the press did it. The
// left press alone must close it, as no release is sent.
void AlarmPopupTest::closePicture()
{
    AlarmFixture fx;
    AlarmPopup popup(fx.settings());
    popup.show(notice(u"t"_s, u"x"_s, 0));
    QLabel* close = label(popup, u"图片框_关闭"_s);
    QTest::mousePress(close, Qt::RightButton);
    QVERIFY(popup.isVisible());
    QTest::mousePress(close, Qt::LeftButton);
    QVERIFY(!popup.isVisible());
    // The next notice shows it again.
    popup.show(notice(u"t"_s, u"x"_s, 0));
    QVERIFY(popup.isVisible());
}

void AlarmPopupTest::alwaysOnTopRemembered()
{
    AlarmFixture fx;
    // The notices carry 弹窗总在前 as the settings say at the time.
    const auto next = [](Settings& settings, const QString& title) {
        // Loads the settings on each call, so a click on the box shows in the next notice without
        // the test passing it on.
        return notice(title, u"x"_s, 10, AlarmSettings::load(settings).popupOnTop);
    };
    {
        AlarmPopup popup(fx.settings());
        popup.show(next(fx.settings(), u"t"_s));
        QVERIFY(isOnTop(popup)); // on until the operator says otherwise
        QVERIFY(onTopBox(popup)->isChecked());
        QVERIFY(!fx.onDisk(SettingKeys::AlarmPopupOnTop)); // showing stores nothing

        // The click has to do two things at once: change the flag of the open window and write the
        // choice to disk. Setting window flags on a QWidget hides it, hence the visibility check
        // below.
        QTest::mouseClick(onTopBox(popup), Qt::LeftButton);
        QVERIFY(!isOnTop(popup));
        QVERIFY(popup.isVisible()); // a changed window flag does not hide it
        QCOMPARE(fx.onDisk(SettingKeys::AlarmPopupOnTop), std::optional(Settings::Off));

        popup.show(next(fx.settings(), u"t2"_s));
        QVERIFY(!isOnTop(popup));
        QVERIFY(!onTopBox(popup)->isChecked());
    }
    // The next run reads config.ini afresh.
    Settings nextRun(fx.configPath(), fx.installPath());
    AlarmPopup popup(nextRun);
    popup.show(next(nextRun, u"t"_s));
    QVERIFY(!isOnTop(popup));
    QVERIFY(!onTopBox(popup)->isChecked());
    // Switching back on must store On explicitly rather than leave the earlier Off in the file.
    QTest::mouseClick(onTopBox(popup), Qt::LeftButton);
    QVERIFY(isOnTop(popup));
    QCOMPARE(fx.onDisk(SettingKeys::AlarmPopupOnTop), std::optional(Settings::On));
}

// Presenting must not open a popup or play a sound on the spot. Both wait for the event loop, by
// which time the last notice has replaced the 499 before it.
void AlarmPopupTest::noticesTogetherShowTheLastOnce()
{
    AlarmFixture fx;
    // A sound check that notes the file it was asked to play.
    const QString check = fx.path(u"soundcheck"_s);
    const QString played = fx.path(u"played.txt"_s);
    // The script appends, so a ring played before the last one would leave an extra line and fail
    // the final comparison.
    QVERIFY(writeBytes(check, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + played.toUtf8() + "'\nexit 1\n"));
    QVERIFY(QFile::setPermissions(check, QFile::permissions(check) | QFileDevice::ExeOwner));
    ManualClock clock;
    RunLog log(clock);
    AlarmSound sound(log, check);
    PopupAndSound channel(fx.settings(), sound);

    // A switch dies: 500 rigs drop within one turn of the event loop.
    for (int i = 1; i <= 500; ++i) {
        // No rig is set on these notices, unlike in oneRigsNoticesShownInOrder(), where the rig
        // decides what is kept.
        AlarmNotice dropped = notice(u"断线提示"_s, u"rig%1"_s.arg(i));
        dropped.playSound = true;
        // Each notice has a sound file of its own, so the path noted by the script tells which
        // notice was played.
        dropped.soundFile = fx.path(u"ring%1.mp3"_s.arg(i));
        QVERIFY(writeBytes(dropped.soundFile, "ID3"));
        channel.present(dropped);
    }
    QVERIFY(!channel.popup());
    QTRY_VERIFY(channel.popup() && channel.popup()->isVisible());
    QCOMPARE(channel.popup()->findChild<QLabel*>(u"标签_弹窗"_s)->text(), u"rig500"_s);
    QTRY_COMPARE(readBytes(played), fx.path(u"ring500.mp3"_s).toUtf8() + "\n");
}

// Of notices presented together, those of the last one's rig are shown one after the other, while
// another rig's earlier notice is passed over.
void AlarmPopupTest::oneRigsNoticesShownInOrder()
{
    AlarmFixture fx;
    ManualClock clock;
    RunLog log(clock);
    AlarmSound sound(log, fx.path(u"no-soundcheck"_s));
    PopupAndSound channel(fx.settings(), sound);

    // A rig comes online already hot: both notices in one turn, after another rig's.
    AlarmNotice other = notice(u"断线提示"_s, u"矿工：r0\r\n与监控器断开连接"_s);
    other.rig = u"r0"_s;
    AlarmNotice online = notice(u"上线提示"_s, u"r1\r\n上线"_s, 10, true, AlarmKind::Online);
    online.rig = u"r1"_s;
    AlarmNotice hot =
        notice(u"温度告警"_s, u"r1:GPU0，当前温度：95，高于预设温度：85"_s, 10, true, AlarmKind::Temperature);
    hot.rig = u"r1"_s;
    for (const AlarmNotice& n : {other, online, hot})
        channel.present(n);

    QTRY_VERIFY(channel.popup() && channel.popup()->isVisible());
    const auto title = [&channel] {
        return channel.popup()->findChild<QLabel*>(u"标签_标题"_s)->text();
    };
    QCOMPARE(title(), u"上线提示"_s);
    // The first notice asks for 10 s, but QTRY_COMPARE gives up after 5 s by default. The second
    // must therefore take over before the first one's stay time has run out.
    QTRY_COMPARE(title(), u"温度告警"_s);
    QCOMPARE(channel.popup()->findChild<QLabel*>(u"标签_弹窗"_s)->text(), hot.text);
}
