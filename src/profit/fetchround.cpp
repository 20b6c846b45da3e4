/*
 * Counts a round's requests out and back, and ties them to one context object whose deletion drops
 * them.
 */
#include "profit/fetchround.h"

#include "web/webclient.h"

FetchRound::FetchRound(WebClient& web, QObject* parent) : QObject(parent), m_web(web) {}

void FetchRound::fetch(const WebRequest& request, Reader reader)
{
    if (!m_context)
        m_context = new QObject(this);
    ++m_pending;
    m_web.fetch(request, m_context, [this, reader = std::move(reader)](const WebAnswer& answer) {
        reader(answer);
        // Counted down after the reader, so the last answer is already handled when finished()
        // goes out.
        if (--m_pending == 0)
            emit finished();
    });
}

void FetchRound::cancel()
{
    delete m_context;
    m_context = nullptr;
    m_pending = 0;
}
