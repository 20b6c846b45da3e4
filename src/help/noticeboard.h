#pragma once

#include "help/releasecheck.h"

#include <QObject>

class Prompter;

// The release notice the status bar shows: the newest one announced, and its
// download address, which a double-click puts on the clipboard.
class NoticeBoard : public QObject {
    Q_OBJECT
public:
    explicit NoticeBoard(Prompter& prompter, QObject* parent = nullptr);

    void show(const ReleaseNotice& notice);
    const ReleaseNotice& shown() const { return m_notice; }
    // Copies the shown notice's address and says so; nothing without one.
    void copyAddress();

signals:
    void textChanged(const QString& text);

private:
    Prompter& m_prompter;
    ReleaseNotice m_notice;
};
