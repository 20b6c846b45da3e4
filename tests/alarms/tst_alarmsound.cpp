// The alarm sound on computers whose audio works, is missing or is broken.
#include "alarms/alarmsound.h"
#include "alarms/alarmtexts.h"
#include "alarms/popupandsound.h"
#include "alarms/soundcheckcodes.h"
#include "base/runlog.h"
#include "support/manualclock.h"

#include <QFileInfo>
#include <QMediaPlayer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QProcess>

#include <sys/stat.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// A short silent WAV: every GStreamer installation with the base plugins reads it.
bool writeSilence(const QString& path)
{
    const quint32 samples = 800, rate = 8000;
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        wav.append(reinterpret_cast<const char*>(&v), 4);
    };
    auto u16 = [&wav](quint16 v) {
        wav.append(reinterpret_cast<const char*>(&v), 2);
    };
    wav += "RIFF";
    u32(36 + samples * 2);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(samples * 2);
    wav.append(QByteArray(int(samples * 2), '\0'));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

// A stand-in for the sound check: a shell script.
bool writeCheck(const QString& path, const QByteArray& script)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + script) < 0)
        return false;
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

} // namespace

class TestAlarmSound : public QObject {
    Q_OBJECT
private slots:
    void brokenAudioNeverTakesTheMonitorDown_data();
    void brokenAudioNeverTakesTheMonitorDown();
    void checkWithoutAnswerIsTriedAgain();
    void checkRefusesAFifo();
    void workingAudioPlays();
    void carriedSoundIsWrittenAndLoads();
};

void TestAlarmSound::brokenAudioNeverTakesTheMonitorDown_data()
{
    QTest::addColumn<QString>("computer");
    QTest::addColumn<QString>("said");  // the run log's entry, or its start when the file follows
    QTest::addColumn<bool>("wholeRun"); // no sound for the rest of the run, or only not this file
    // A check that crashes stands for a backend that crashes in the player.
    QTest::newRow("backend crashes") << u"crash"_s
                                     << AlarmTexts::SoundUnavailable + AlarmTexts::SoundCheckCrashed << true;
    QTest::newRow("no check program")
        << u"missing"_s << AlarmTexts::SoundUnavailable + AlarmTexts::SoundCheckMissing << true;
    QTest::newRow("no audio plugins")
        << u"no plugins"_s << AlarmTexts::SoundUnavailable + AlarmTexts::SoundCheckCrashed << true;
    // The backend answers that it cannot read the file: that file is refused, not the sound.
    QTest::newRow("a folder as the sound") << u"folder"_s << AlarmTexts::SoundFileUnplayable << false;
    // Refused before the check, whose read would block: the check (one that crashes) never runs.
    QTest::newRow("a FIFO as the sound") << u"fifo"_s << AlarmTexts::SoundFileUnplayable << false;
    QTest::newRow("no such file") << u"no file"_s << AlarmTexts::SoundFileMissing << false;
}

void TestAlarmSound::brokenAudioNeverTakesTheMonitorDown()
{
    QFETCH(QString, computer);
    QFETCH(QString, said);
    QFETCH(bool, wholeRun);

    QTemporaryDir dir;
    // Later tests need the plugins back, also when this one fails.
    const auto restorePlugins = qScopeGuard([] {
        qunsetenv("GST_PLUGIN_SYSTEM_PATH_1_0");
        qunsetenv("GST_PLUGIN_PATH_1_0");
        qunsetenv("GST_REGISTRY_1_0");
    });
    QString program = AlarmSound::soundCheckProgram();
    if (computer == u"no plugins") {
        // The real check, with GStreamer finding no plugins at all.
        qputenv("GST_PLUGIN_SYSTEM_PATH_1_0", dir.path().toUtf8());
        qputenv("GST_PLUGIN_PATH_1_0", dir.path().toUtf8());
        qputenv("GST_REGISTRY_1_0", dir.filePath(u"registry.bin"_s).toUtf8());
    } else if (computer == u"crash" || computer == u"fifo") {
        program = dir.filePath(u"check"_s);
        QVERIFY(writeCheck(program, "kill -SEGV $$\n"));
    } else if (computer == u"missing") {
        program = dir.filePath(u"rigmonitor-soundcheck"_s);
    }
    const QString sound = computer == u"folder"    ? dir.path()
                          : computer == u"no file" ? dir.filePath(u"gone.mp3"_s)
                          : computer == u"fifo"    ? dir.filePath(u"ring.mp3"_s)
                                                   : dir.filePath(u"ring.wav"_s);
    if (computer == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(sound).constData(), 0600), 0);
    if (sound.endsWith(u".wav"))
        QVERIFY(writeSilence(sound));

    ManualClock clock;
    RunLog log(clock);
    AlarmSound alarm(log, program);
    QCOMPARE(alarm.state(), AlarmSound::State::Unchecked);
    QVERIFY(!alarm.findChild<QMediaPlayer*>()); // nothing made at start

    alarm.play(sound);
    QTRY_VERIFY_WITH_TIMEOUT(alarm.state() != AlarmSound::State::Checking, AlarmSound::CheckTimeoutMs + 2000);
    QCOMPARE(alarm.state(), wholeRun ? AlarmSound::State::Unavailable : AlarmSound::State::Unchecked);
    // The same file again starts no second check.
    alarm.play(sound);
    alarm.play(sound);
    QCOMPARE(alarm.state() == AlarmSound::State::Checking, false);
    QTest::qWait(50);

    // One entry says why; no player was ever made in this process.
    QCOMPARE(log.entries().size(), size_t(1));
    if (wholeRun)
        QCOMPARE(log.entries().front().text, said);
    else
        QVERIFY(log.entries().front().text.startsWith(said + sound));
    QVERIFY(!alarm.findChild<QMediaPlayer*>());
}

void TestAlarmSound::checkWithoutAnswerIsTriedAgain()
{
    // The check got no answer in time (a sound on a network drive that hangs):
    // no sound this time, one entry, and the file is neither refused nor is the
    // sound off for the run.
    QTemporaryDir dir;
    const QString program = dir.filePath(u"check"_s);
    const QString runs = dir.filePath(u"runs"_s);
    QVERIFY(writeCheck(program, "echo run >> '" + QFile::encodeName(runs) + "'\nprintf timeout\nexit " +
                                    QByteArray::number(SoundCheckCodes::TimedOut) + "\n"));
    const QString sound = dir.filePath(u"ring.wav"_s);
    QVERIFY(writeSilence(sound));
    ManualClock clock;
    RunLog log(clock);
    AlarmSound alarm(log, program);
    for (int notice = 1; notice <= 2; ++notice) {
        alarm.play(sound);
        QCOMPARE(alarm.state(), AlarmSound::State::Checking);
        QTRY_VERIFY_WITH_TIMEOUT(alarm.state() != AlarmSound::State::Checking, AlarmSound::CheckTimeoutMs);
        QCOMPARE(alarm.state(), AlarmSound::State::Unchecked);
    }
    QFile ran(runs);
    QVERIFY(ran.open(QIODevice::ReadOnly));
    QCOMPARE(ran.readAll().count("run"), 2);
    QCOMPARE(log.entries().size(), size_t(1));
    QCOMPARE(log.entries().front().text, AlarmTexts::SoundCheckNotNow + sound);
}

void TestAlarmSound::checkRefusesAFifo()
{
    // The real check, given a FIFO that no one writes to, answers at once
    // instead of waiting in the backend's first read.
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"ring.mp3"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess check;
    check.start(AlarmSound::soundCheckProgram(), {fifo});
    QVERIFY(check.waitForFinished(30000));
    QCOMPARE(check.exitCode(), SoundCheckCodes::Unplayable);
    QCOMPARE(check.readAllStandardOutput(), QByteArray("not a regular file"));
}

void TestAlarmSound::workingAudioPlays()
{
    QTemporaryDir dir;
    const QString sound = dir.filePath(u"ring.wav"_s);
    QVERIFY(writeSilence(sound));
    ManualClock clock;
    RunLog log(clock);
    AlarmSound alarm(log);
    // A folder chosen as the sound first: refused with one entry, the next file still plays.
    alarm.play(dir.path());
    QTRY_VERIFY_WITH_TIMEOUT(alarm.state() != AlarmSound::State::Checking, AlarmSound::CheckTimeoutMs + 2000);
    if (alarm.state() == AlarmSound::State::Unavailable) {
        // A machine without any audio output: that is said once, plainly.
        QCOMPARE(log.entries().size(), size_t(1));
        QSKIP(qPrintable(u"this machine cannot play sound: "_s + log.entries().front().text));
    }
    QCOMPARE(log.entries().size(), size_t(1));
    QVERIFY(log.entries().front().text.startsWith(AlarmTexts::SoundFileUnplayable + dir.path()));
    alarm.play(sound);
    QTRY_VERIFY_WITH_TIMEOUT(alarm.state() != AlarmSound::State::Checking, AlarmSound::CheckTimeoutMs + 2000);
    if (alarm.state() != AlarmSound::State::Ready) // no decoder for even a plain WAV
        QSKIP(qPrintable(u"this machine cannot play sound: "_s + log.entries().back().text));
    auto* player = alarm.findChild<QMediaPlayer*>(u"媒体播放_告警"_s);
    QVERIFY(player);
    QCOMPARE(player->source(), QUrl::fromLocalFile(sound));
    QCOMPARE(log.entries().size(), size_t(1));
}

void TestAlarmSound::carriedSoundIsWrittenAndLoads()
{
    QTemporaryDir dir;
    ManualClock clock;
    RunLog log(clock);
    const QString path = dir.filePath(u"RING.mp3"_s);
    PopupAndSound::writeDefaultSound(path, log);
    QVERIFY(log.entries().empty());
    QVERIFY(QFileInfo(path).isWritable()); // the operator may replace it

    // A sound the operator put in its place stays.
    const QString own = dir.filePath(u"own.mp3"_s);
    QVERIFY(QFile::copy(path, own));
    QFile::resize(own, 100);
    PopupAndSound::writeDefaultSound(own, log);
    QCOMPARE(QFileInfo(own).size(), 100);

    // The carried file is an MP3 the media backend loads.
    QMediaPlayer player;
    player.setSource(QUrl::fromLocalFile(path));
    QTRY_VERIFY_WITH_TIMEOUT(player.mediaStatus() == QMediaPlayer::LoadedMedia ||
                                 player.mediaStatus() == QMediaPlayer::InvalidMedia,
                             10000);
    QCOMPARE(player.mediaStatus(), QMediaPlayer::LoadedMedia);
}

QTEST_MAIN(TestAlarmSound)
#include "tst_alarmsound.moc"
