// Loads one sound through the media backend and reports whether it could.
// Run by the monitor in a process of its own before its first alarm sound,
// so that a broken audio backend can only take down this check.
// Exit codes: soundcheckcodes.h; a reason is on stdout.
//   rigmonitor-soundcheck [--timeout-ms N] FILE
#include "soundcheckcodes.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {
int fail(const QString& reason)
{
    std::fputs(reason.toUtf8().constData(), stdout);
    return SoundCheckCodes::Unplayable;
}

void timedOut(int)
{
    // The backend may sit in a read that never returns, in any thread: the
    // process ends here and now, without unwinding into it.
    static const char reason[] = "timeout";
    [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, reason, sizeof reason - 1);
    ::_exit(SoundCheckCodes::TimedOut);
}

void armTimeout(int ms)
{
    std::signal(SIGALRM, timedOut);
    itimerval timer{};
    timer.it_value.tv_sec = ms / 1000;
    timer.it_value.tv_usec = (ms % 1000) * 1000;
    ::setitimer(ITIMER_REAL, &timer, nullptr);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int timeoutMs = SoundCheckCodes::DefaultTimeoutMs;
    if (args.size() == 3 && args.at(0) == QStringLiteral("--timeout-ms")) {
        timeoutMs = args.at(1).toInt();
        args = args.mid(2);
    }
    if (args.size() != 1 || timeoutMs <= 0)
        return fail(QStringLiteral("usage: rigmonitor-soundcheck [--timeout-ms N] FILE"));
    // A FIFO or a device would block the backend's first read forever.
    const QFileInfo file(args.first());
    if (!file.isFile())
        return fail(QStringLiteral("not a regular file"));

    armTimeout(timeoutMs);
    QMediaPlayer player;
    QAudioOutput output;
    player.setAudioOutput(&output);
    QString error;
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &app,
                     [&](QMediaPlayer::Error, const QString& text) {
                         error = text.isEmpty() ? QStringLiteral("media error") : text;
                         QCoreApplication::exit(1);
                     });
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &app, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
            QCoreApplication::exit(0);
        else if (status == QMediaPlayer::InvalidMedia)
            QCoreApplication::exit(1);
    });
    player.setSource(QUrl::fromLocalFile(file.filePath()));
    const int result = QCoreApplication::exec() == 0 ? SoundCheckCodes::Loaded
                                                     : fail(error.isEmpty() ? player.errorString() : error);
    // The answer is known: a backend whose teardown hangs must not turn it into a timeout.
    std::fflush(stdout);
    ::_exit(result);
}
