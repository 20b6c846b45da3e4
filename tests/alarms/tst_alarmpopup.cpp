#include "tst_alarmpopup.h"

#include "alarmfixture.h"
#include "alarms/alarmnotice.h"
#include "alarms/alarmpopup.h"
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

QLabel* label(const AlarmPopup& popup, const QString& name)
{
    return popup.findChild<QLabel*>(name);
}

QTimer* stayTimer(const AlarmPopup& popup)
{
    return popup.findChild<QTimer*>(u"时钟_弹窗销毁"_s);
}

QCheckBox* onTopBox(const AlarmPopup& popup)
{
    return popup.findChild<QCheckBox*>(u"选择框_总在前"_s);
}

bool isOnTop(const AlarmPopup& popup)
{
    return popup.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace

void AlarmPopupTest::showsTheNotice_data()
{
    QTest::addColumn<AlarmPicture>("picture");
    QTest::addColumn<QColor>("hue"); // the picture's main colour, roughly
    QTest::newRow("warning") << AlarmPicture::Warning << QColor(Qt::red);
    QTest::newRow("ok") << AlarmPicture::Ok << QColor(Qt::green);
    QTest::newRow("info") << AlarmPicture::Info << QColor(Qt::blue);
}

void AlarmPopupTest::showsTheNotice()
{
    QFETCH(AlarmPicture, picture);
    QFETCH(QColor, hue);

    AlarmFixture fx;
    AlarmPopup popup(fx.settings());
    QVERIFY(!popup.isVisible()); // nothing shows until the first notice
    popup.show(picture, u"矿机 A01 断线"_s, u"192.168.1.21 已断线，请检查。"_s);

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
    const QColor inside = image.pixelColor(image.width() / 5, image.height() / 2);
    QCOMPARE(inside.alpha(), 255);
    const int main = std::max({inside.red(), inside.green(), inside.blue()});
    QCOMPARE(inside.red() == main, hue.red() == 255);
    QCOMPARE(inside.green() == main, hue.green() == 255);
    QCOMPARE(inside.blue() == main, hue.blue() == 255);
}

void AlarmPopupTest::stayTime_data()
{
    QTest::addColumn<std::optional<QString>>("stored"); // nullopt: config.ini lacks the key
    QTest::addColumn<int>("stayMs");                    // 0: stays until closed
    QTest::newRow("3 s") << std::optional(u"3"_s) << 3000;
    QTest::newRow("missing: 10 s") << std::optional<QString>() << 10000;
    QTest::newRow("0 stays") << std::optional(u"0"_s) << 0;
    QTest::newRow("empty stays") << std::optional(QString()) << 0;
    QTest::newRow("not a number stays") << std::optional(u"abc"_s) << 0;
}

void AlarmPopupTest::stayTime()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(int, stayMs);

    AlarmFixture fx;
    if (stored)
        QVERIFY(fx.settings().setValue(SettingKeys::AlarmPopupSeconds, *stored));
    AlarmPopup popup(fx.settings());
    popup.show(AlarmPicture::Info, u"t"_s, u"x"_s);
    QTimer* timer = stayTimer(popup);
    QVERIFY(timer);
    QCOMPARE(timer->isActive(), stayMs > 0);
    if (stayMs > 0) {
        QCOMPARE(timer->interval(), stayMs);
        QVERIFY(timer->isSingleShot());
    }
    // A stay time cleared meanwhile stops the countdown of the next notice.
    QVERIFY(fx.settings().setValue(SettingKeys::AlarmPopupSeconds, u"0"_s));
    popup.show(AlarmPicture::Info, u"t2"_s, u"x2"_s);
    QVERIFY(!timer->isActive());
    QVERIFY(popup.isVisible());
}

void AlarmPopupTest::closesByItselfAndNewNoticeRestarts()
{
    AlarmFixture fx({{SettingKeys::AlarmPopupSeconds, u"1"_s}});
    AlarmPopup popup(fx.settings());
    popup.show(AlarmPicture::Warning, u"first"_s, u"one"_s);
    QTest::qWait(600);
    QVERIFY(popup.isVisible());
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    popup.show(AlarmPicture::Ok, u"second"_s, u"two"_s);
    QCOMPARE(label(popup, u"标签_标题"_s)->text(), u"second"_s);
    QCOMPARE(label(popup, u"标签_弹窗"_s)->text(), u"two"_s);
    // Past the first notice's second, the second one's second still runs.
    QTest::qWait(600);
    QVERIFY(popup.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!popup.isVisible(), 3000);
    QVERIFY(sinceSecond.elapsed() >= 950);
}

void AlarmPopupTest::closePicture()
{
    AlarmFixture fx({{SettingKeys::AlarmPopupSeconds, u"0"_s}});
    AlarmPopup popup(fx.settings());
    popup.show(AlarmPicture::Warning, u"t"_s, u"x"_s);
    QLabel* close = label(popup, u"图片框_关闭"_s);
    QTest::mousePress(close, Qt::RightButton);
    QVERIFY(popup.isVisible());
    QTest::mousePress(close, Qt::LeftButton);
    QVERIFY(!popup.isVisible());
    // The next notice shows it again.
    popup.show(AlarmPicture::Info, u"t"_s, u"x"_s);
    QVERIFY(popup.isVisible());
}

void AlarmPopupTest::alwaysOnTopRemembered()
{
    AlarmFixture fx;
    {
        AlarmPopup popup(fx.settings());
        popup.show(AlarmPicture::Info, u"t"_s, u"x"_s);
        QVERIFY(isOnTop(popup)); // on until the operator says otherwise
        QVERIFY(onTopBox(popup)->isChecked());
        QVERIFY(!fx.onDisk(SettingKeys::AlarmPopupOnTop)); // showing stores nothing

        QTest::mouseClick(onTopBox(popup), Qt::LeftButton);
        QVERIFY(!isOnTop(popup));
        QVERIFY(popup.isVisible()); // a changed window flag does not hide it
        QCOMPARE(fx.onDisk(SettingKeys::AlarmPopupOnTop), std::optional(Settings::Off));

        popup.show(AlarmPicture::Info, u"t2"_s, u"x2"_s);
        QVERIFY(!isOnTop(popup));
        QVERIFY(!onTopBox(popup)->isChecked());
    }
    // The next run reads config.ini afresh.
    Settings nextRun(fx.configPath(), fx.installPath());
    AlarmPopup popup(nextRun);
    popup.show(AlarmPicture::Info, u"t"_s, u"x"_s);
    QVERIFY(!isOnTop(popup));
    QVERIFY(!onTopBox(popup)->isChecked());
    QTest::mouseClick(onTopBox(popup), Qt::LeftButton);
    QVERIFY(isOnTop(popup));
    QCOMPARE(fx.onDisk(SettingKeys::AlarmPopupOnTop), std::optional(Settings::On));
}

void AlarmPopupTest::noticesTogetherShowTheLastOnce()
{
    AlarmFixture fx;
    // A sound check that notes the file it was asked to play.
    const QString check = fx.path(u"soundcheck"_s);
    const QString played = fx.path(u"played.txt"_s);
    QVERIFY(writeBytes(check, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + played.toUtf8() + "'\nexit 1\n"));
    QVERIFY(QFile::setPermissions(check, QFile::permissions(check) | QFileDevice::ExeOwner));
    ManualClock clock;
    RunLog log(clock);
    AlarmSound sound(log, check);
    PopupAndSound channel(fx.settings(), sound);

    // A switch dies: 500 rigs drop within one turn of the event loop.
    for (int i = 1; i <= 500; ++i) {
        AlarmNotice notice;
        notice.kind = AlarmKind::Offline;
        notice.title = u"断线提示"_s;
        notice.text = u"rig%1"_s.arg(i);
        notice.showPopup = notice.playSound = true;
        notice.soundFile = fx.path(u"ring%1.mp3"_s.arg(i));
        channel.present(notice);
    }
    QVERIFY(!channel.popup());
    QTRY_VERIFY(channel.popup() && channel.popup()->isVisible());
    QCOMPARE(channel.popup()->findChild<QLabel*>(u"标签_弹窗"_s)->text(), u"rig500"_s);
    QTRY_COMPARE(readBytes(played), fx.path(u"ring500.mp3"_s).toUtf8() + "\n");
}
