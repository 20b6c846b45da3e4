/*
 * Keeps one notice per program in a list, with an index to the one on display. A new notice or the
 * timer moves the index, and showAt() then emits the texts. The index is -1 until the first notice
 * arrives, and since nothing here removes an entry it stays valid from then on. copyAddress()
 * reads through the same index.
 */
#include "help/noticeboard.h"

#include "base/prompter.h"
#include "help/helptexts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

NoticeBoard::NoticeBoard(Prompter& prompter, QObject* parent, int rotateMs)
    : QObject(parent), m_prompter(prompter), m_timer(new QTimer(this))
{
    m_timer->setInterval(rotateMs);
    connect(m_timer, &QTimer::timeout, this, &NoticeBoard::showNext);
}

void NoticeBoard::show(const ReleaseNotice& notice)
{
    auto same = std::find_if(m_notices.begin(), m_notices.end(),
                             [&notice](const ReleaseNotice& n) { return n.program == notice.program; });
    if (same == m_notices.end())
        same = m_notices.insert(m_notices.end(), notice);
    else
        *same = notice;
    showAt(int(same - m_notices.begin()));
    // The newcomer gets a whole turn; one notice alone stays without a timer.
    if (m_notices.size() > 1)
        m_timer->start();
}

const ReleaseNotice& NoticeBoard::shown() const
{
    static const ReleaseNotice none;
    return m_current < 0 ? none : m_notices.at(m_current);
}

void NoticeBoard::copyAddress()
{
    const ReleaseNotice& notice = shown();
    if (notice.address.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(notice.address);
    m_prompter.inform(HelpTexts::AddressCopiedTitle, HelpTexts::AddressCopied + notice.address);
}

void NoticeBoard::showNext()
{
    // Wraps round: with three notices, index 2 gives (2 + 1) % 3 = 0. The empty check keeps the
    // modulo from dividing by zero.
    if (!m_notices.isEmpty())
        showAt((m_current + 1) % int(m_notices.size()));
}

void NoticeBoard::showAt(int index)
{
    m_current = index;
    const ReleaseNotice& notice = m_notices.at(index);
    emit textChanged(notice.headline(), notice.text());
}
