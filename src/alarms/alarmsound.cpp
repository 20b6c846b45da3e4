/*
 * Plays sound files, but has a child process load the first one before any player exists here.
 * play() filters out missing, refused and non-regular files, then acts on m_state: it starts the
 * check, notes the file while one runs, or plays. The child's exit reaches checkFinished(), which
 * moves the state to Ready, back to Unchecked for another try, or through giveUp() to Unavailable,
 * which is final. All of this runs on signals, so play() does not wait for the check.
 */
#include "alarms/alarmsound.h"

#include "alarms/alarmtexts.h"
#include "alarms/soundcheckcodes.h"
#include "base/runlog.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QProcess>
#include <QTimer>
#include <QUrl>

AlarmSound::AlarmSound(RunLog& log, QString checkProgram, QObject* parent)
    : QObject(parent), m_log(log), m_checkProgram(std::move(checkProgram))
{}

AlarmSound::~AlarmSound()
{
    // Disconnected first, since the kill would emit finished during the wait and call back into an
    // object being destroyed.
    if (m_check) {
        m_check->disconnect(this);
        m_check->kill();
        m_check->waitForFinished(1000);
    }
}

QString AlarmSound::soundCheckProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("rigmonitor-soundcheck"));
}

void AlarmSound::play(const QString& file)
{
    if (!QFileInfo::exists(file)) {
        // Said once while it stays missing; the operator may put it back.
        if (!m_missing.contains(file)) {
            m_missing.insert(file);
            m_log.add(AlarmTexts::SoundFileMissing + QDir::toNativeSeparators(file));
        }
        return;
    }
    m_missing.remove(file);
    if (m_unplayable.contains(file))
        return;
    if (!QFileInfo(file).isFile()) {
        refuse(file, AlarmTexts::SoundNotRegularFile);
        return;
    }
    switch (m_state) {
    case State::Unchecked:
        startCheck(file);
        break;
    case State::Checking:
        // The latest request wins: with A being checked and B, then C asked for, only C plays once
        // the check passes.
        m_pending = file;
        break;
    case State::Ready:
        playNow(file);
        break;
    case State::Unavailable:
        break;
    }
}

void AlarmSound::stop()
{
    // A running check goes on, as its result still settles the state; only the playing that would
    // follow is dropped.
    m_pending.clear();
    if (m_player)
        m_player->stop();
}

void AlarmSound::startCheck(const QString& file)
{
    if (!QFileInfo(m_checkProgram).isExecutable()) {
        giveUp(AlarmTexts::SoundCheckMissing);
        return;
    }
    m_checking = m_pending = file;
    setState(State::Checking);
    m_check = new QProcess(this);
    // The check's answer is on stdout; the audio libraries' chatter on stderr
    // is no reason to show the operator.
    m_check->setStandardErrorFile(QProcess::nullDevice());
    connect(m_check, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        checkFinished(code, status == QProcess::CrashExit);
    });
    // A program that fails to start emits no finished signal, so it is caught here; a crash also
    // arrives here but is left to finished.
    connect(m_check, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            giveUp(AlarmTexts::SoundCheckMissing);
    });
    // The check is the timer's context, so a deleted check takes its timeout with it.
    // Disconnecting before the kill keeps the killed process from being reported as crashed too.
    QTimer::singleShot(CheckTimeoutMs, m_check, [this] {
        m_check->disconnect(this);
        m_check->kill();
        giveUp(AlarmTexts::SoundCheckTimedOut);
    });
    m_check->start(m_checkProgram, {file});
}

void AlarmSound::checkFinished(int exitCode, bool crashed)
{
    const QString said = QString::fromUtf8(m_check->readAll()).simplified();
    // A failing exit without words counts as a crash and ends sound for the run, since it gives no
    // reason to hold against the file.
    if (crashed || (exitCode != 0 && said.isEmpty())) {
        giveUp(AlarmTexts::SoundCheckCrashed);
        return;
    }
    m_check->deleteLater();
    m_check = nullptr;
    if (exitCode == SoundCheckCodes::TimedOut) {
        // Nothing is known about the file or the backend: neither is given up.
        if (!m_notNow.contains(m_checking)) {
            m_notNow.insert(m_checking);
            m_log.add(AlarmTexts::SoundCheckNotNow + QDir::toNativeSeparators(m_checking));
        }
        setState(State::Unchecked);
        // The same file is not retried at once, which could loop while the drive stalls; a
        // different one asked for meanwhile gets its own check.
        if (const QString next = std::exchange(m_pending, {}); !next.isEmpty() && next != m_checking)
            play(next);
        return;
    }
    if (exitCode != 0) {
        // The backend answered: it is this file it cannot play. A later
        // notice with another file checks again.
        refuse(m_checking, said);
        setState(State::Unchecked);
        if (const QString next = std::exchange(m_pending, {}); !next.isEmpty())
            play(next);
        return;
    }
    setState(State::Ready);
    if (!m_pending.isEmpty())
        playNow(std::exchange(m_pending, {}));
}

void AlarmSound::giveUp(const QString& reason)
{
    if (m_check) {
        m_check->deleteLater();
        m_check = nullptr;
    }
    m_pending.clear();
    if (m_state == State::Unavailable)
        return;
    setState(State::Unavailable);
    m_log.add(AlarmTexts::SoundUnavailable + reason);
}

void AlarmSound::refuse(const QString& file, const QString& reason)
{
    if (!m_unplayable.contains(file)) {
        m_unplayable.insert(file);
        m_log.add(AlarmTexts::SoundFileUnplayable + QDir::toNativeSeparators(file) + u'（' + reason + u'）');
    }
}

void AlarmSound::playNow(const QString& file)
{
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_player->setObjectName(QStringLiteral("媒体播放_告警"));
        m_player->setAudioOutput(new QAudioOutput(m_player));
        connect(m_player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString& text) {
                    // The backend works (the check loaded a sound): it is this file.
                    m_player->stop();
                    // The error comes after playNow() has returned, so the file is taken from the
                    // player's source; once refused, play() skips it.
                    refuse(m_player->source().toLocalFile(), text);
                });
    }
    m_player->setSource(QUrl::fromLocalFile(file));
    m_player->setPosition(0);
    m_player->play();
}

void AlarmSound::setState(State state)
{
    m_state = state;
    emit stateChanged(state);
}
