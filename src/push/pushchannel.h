#pragma once

#include "alarms/alarmchannels.h"
#include "alarms/alarmnotice.h"
#include "push/dailycap.h"
#include "push/pushbinding.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <optional>

class Clock;
class QTimer;
class RunLog;
class Settings;
class WebClient;
struct PushConfig;
struct WebAnswer;

// The phone alarms: associates the monitor with the operator's WeChat user
// and sends the notices of the alarm rules there as template messages, within
// the daily cap (docs/push-service.md). Everything goes through WebClient
// callbacks on the GUI thread; nothing waits.
//
// Notices go one at a time, in the order they came: those that arrive while
// a token is fetched or a message is on its way wait for it, and so do those
// that arrive while an association runs. The access token, the openid and the
// access key never reach the run log or the log file.
//
// The day's messages are budgeted so that no one host can spend them: the
// notices that arrive within GatherMs go as one message per kind, naming all
// their rigs; the rigs of one source address may use their share of the day
// (推送服务/单地址占比); and the cap's last message is a summary that says
// how many alarms were held back.
class PushChannel : public QObject, public PushSink {
    Q_OBJECT
public:
    // A token is used until this long before the service says it expires.
    static constexpr int TokenMarginSeconds = 5 * 60;
    // expires_in when the token reply gives none.
    static constexpr int DefaultTokenSeconds = 7200;
    // Notices arriving within this long of the first go together.
    static constexpr int GatherMs = 3000;
    // Notices gathered at most; more within one gathering are held back.
    static constexpr int MaxGathered = 10000;

    // programFolder holds lanmai.ini; machineId is the PC's "code".
    PushChannel(Settings& settings, WebClient& web, const Clock& clock, RunLog& log,
                const QString& programFolder, QString machineId, QObject* parent = nullptr);
    ~PushChannel() override;

    // The start-up association: the phone lookup for the stored binding, then
    // the service's count of the day. Nothing without a stored binding; one
    // run-log line when push is not configured. A failure turns push off
    // until the next association succeeds. associationChanged() follows each
    // call once its requests are over (at once when it sends none).
    void associate();
    bool associating() const { return m_associating; }
    // The lookup's answer; associated() once messages can go.
    const PushBinding& binding() const { return m_binding; }

    // Sends the notice's push texts, or lets it wait for the one before it.
    void push(const AlarmNotice& notice) override;
    // Messages not yet answered (gathering, waiting or on their way).
    int waiting() const { return int(m_gathering.size() + m_queue.size()) + (m_busy ? 1 : 0); }
    // Tests gather for less long.
    void setGatherMs(int ms) { m_gatherMs = ms; }
    // Alarms held back today by the shares and the cap.
    int heldBack();

signals:
    void associationChanged();

private:
    struct Job {
        AlarmNotice notice; // a template message
        QString capText;    // else the customer-service message with this text
        bool retried = false;
        bool summary = false; // the cap's summary: its text is made when it goes
    };

    void onLookup(const WebAnswer& answer, quint64 attempt);
    void queryCount(const PushConfig& config, quint64 attempt);
    void endAssociation();
    int dailyLimit(const PushConfig& config) const;

    void releaseGathered();
    void rollDay();
    void holdBack(int alarms);
    QString summaryText(int limit);
    void sendNext();
    void tellCapReached(int limit);
    void withToken();
    void onToken(const WebAnswer& answer);
    void sendCurrent();
    void onSent(const WebAnswer& answer);
    void finishCurrent();
    // reason: why the token did not come; errCode: the service refused it with this code.
    void failWaiting(const QString& reason, const QString& errCode = {});

    // A service's text with every secret the monitor holds taken out, on one
    // printable line; shown() also keeps it short, for the run log.
    QString redacted(const QString& serviceText) const;
    QString shown(const QString& serviceText) const;
    // The reason a request failed, for the run log; its detail to the log file.
    QString failureOf(const WebAnswer& answer) const;

    Settings& m_settings;
    WebClient& m_web;
    const Clock& m_clock;
    RunLog& m_log;
    const QString m_machineId;
    DailyCap m_cap;

    PushBinding m_binding;
    bool m_associating = false;
    quint64 m_attempt = 0; // answers of an earlier association are dropped
    std::optional<int> m_serviceLimit;

    QString m_token;
    QDateTime m_tokenUntil;
    QString m_sentToken; // the current message went with it

    QList<AlarmNotice> m_gathering;
    QTimer* m_gatherTimer = nullptr;
    int m_gatherMs = GatherMs;
    // Today's messages by source address (in memory: a restart gives each its share again).
    QHash<QString, int> m_sourceSent;
    QSet<QString> m_sourceTold; // their share's run-log line went today
    int m_heldBack = 0;
    QDate m_budgetDay;

    std::deque<Job> m_queue;
    Job m_current;
    bool m_busy = false; // m_current is on its way (token or message)
};
