#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QMediaPlayer;
class QProcess;
class RunLog;

// The alarm sound (媒体播放_告警). Nothing is made at start: a computer
// without audio, or with a broken audio backend, starts like any other. The
// first play() has a separate process load the sound through the media
// backend; only when that worked is the player made here, so a backend that
// crashes takes down the check, never the monitor. A backend that crashes or
// hangs gives one run-log entry and no sound for the rest of the run; a file
// the backend cannot play (a folder, not a sound) gives one entry and is not
// tried again, while other files still are; a missing file gives one entry
// until it is there again. A FIFO, folder or device is refused before the
// check. A check that got no answer in time (a stalled network drive) gives
// one entry per file and no sound this time; the next notice checks again.
class AlarmSound : public QObject {
    Q_OBJECT
public:
    enum class State { Unchecked, Checking, Ready, Unavailable };

    // checkProgram: the sound check executable (soundCheckProgram() beside
    // the monitor unless a test says otherwise).
    AlarmSound(RunLog& log, QString checkProgram = soundCheckProgram(), QObject* parent = nullptr);
    ~AlarmSound() override;

    static QString soundCheckProgram();

    // Plays file from its start (a sound already playing restarts).
    void play(const QString& file);
    void stop();
    State state() const { return m_state; }

    static constexpr int CheckTimeoutMs = 10000;

signals:
    void stateChanged(AlarmSound::State state);

private:
    void startCheck(const QString& file);
    void checkFinished(int exitCode, bool crashed);
    void giveUp(const QString& reason);
    void refuse(const QString& file, const QString& reason);
    void playNow(const QString& file);
    void setState(State state);

    RunLog& m_log;
    QString m_checkProgram;
    State m_state = State::Unchecked;
    QString m_checking; // the file the check loads
    QString m_pending;  // file to play once the check has passed
    QSet<QString> m_unplayable;
    QSet<QString> m_missing; // told already
    QSet<QString> m_notNow;  // could not be checked in time, told already
    QProcess* m_check = nullptr;
    QMediaPlayer* m_player = nullptr;
};
