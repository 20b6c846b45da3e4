#pragma once

#include "help/releasecheck.h"

#include <QList>
#include <QObject>

class Prompter;
class QTimer;

// The release notices the status bar shows: every current one, one at a
// time, each for a few seconds in turn, so that a new agent is not hidden
// behind a new monitor. A double-click puts the address of the notice shown
// at that moment on the clipboard.
class NoticeBoard : public QObject {
    Q_OBJECT
public:
    static constexpr int RotateMs = 6000;

    explicit NoticeBoard(Prompter& prompter, QObject* parent = nullptr, int rotateMs = RotateMs);

    // Adds a notice and shows it at once; a newer one of the same program
    // takes the older one's place.
    void show(const ReleaseNotice& notice);
    // The notice shown now (an empty one before any came).
    const ReleaseNotice& shown() const;
    const QList<ReleaseNotice>& notices() const { return m_notices; }
    // Copies the shown notice's address and says so; nothing without one.
    void copyAddress();
    // The next notice's turn (the timer's tick).
    void showNext();

signals:
    // What the notice shown now says (without its address), and the whole
    // notice with the address.
    void textChanged(const QString& text, const QString& whole);

private:
    void showAt(int index);

    Prompter& m_prompter;
    QTimer* m_timer;
    QList<ReleaseNotice> m_notices;
    int m_current = -1;
};
