#include "help/noticeboard.h"

#include "base/prompter.h"
#include "help/helptexts.h"

#include <QClipboard>
#include <QGuiApplication>

NoticeBoard::NoticeBoard(Prompter& prompter, QObject* parent) : QObject(parent), m_prompter(prompter) {}

void NoticeBoard::show(const ReleaseNotice& notice)
{
    m_notice = notice;
    emit textChanged(notice.text());
}

void NoticeBoard::copyAddress()
{
    if (m_notice.address.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(m_notice.address);
    m_prompter.inform(HelpTexts::AddressCopiedTitle, HelpTexts::AddressCopied + m_notice.address);
}
