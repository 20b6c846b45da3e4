// Loads one sound through the media backend and reports whether it could.
// Run by the monitor in a process of its own before its first alarm sound,
// so that a broken audio backend can only take down this check.
// Exit 0: the sound loaded. Exit 1: it did not; the reason is on stdout.
#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {
int fail(const QString& reason)
{
    std::fputs(reason.toUtf8().constData(), stdout);
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2)
        return fail(QStringLiteral("usage: rigmonitor-soundcheck FILE"));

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
    QTimer::singleShot(8000, &app, [&] {
        error = QStringLiteral("timeout");
        QCoreApplication::exit(1);
    });
    player.setSource(QUrl::fromLocalFile(app.arguments().at(1)));
    const int code = QCoreApplication::exec();
    if (code != 0)
        return fail(error.isEmpty() ? player.errorString() : error);
    return 0;
}
