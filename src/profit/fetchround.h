#pragma once

#include "web/webrequest.h"

#include <QObject>

#include <functional>

class WebClient;

// One refresh of a window's figures: its requests go out together, each
// answer goes to its reader as it comes, and finished() follows the last.
// A window shows "请稍后" while isRunning().
class FetchRound : public QObject {
    Q_OBJECT
public:
    using Reader = std::function<void(const WebAnswer&)>;

    explicit FetchRound(WebClient& web, QObject* parent = nullptr);

    // Sends one request of the round now.
    void fetch(const WebRequest& request, Reader reader);
    bool isRunning() const { return m_pending > 0; }
    // Drops every request still out: no reader runs, no finished() follows.
    void cancel();

signals:
    void finished();

private:
    WebClient& m_web;
    // The requests of the current round; deleting it drops them (WebClient).
    QObject* m_context = nullptr;
    int m_pending = 0;
};
