#pragma once

#include "base/logfile.h"
#include "base/programfiles.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "push/pushchannel.h"
#include "support/loopbackpushservice.h"
#include "support/manualclock.h"
#include "support/testfiles.h"
#include "web/webclient.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A push channel on a program folder of its own, talking to the loopback push
// service, on a manual clock; its run log writes a log file. The phone is bound
// at the service and stored in config.ini, so associate() succeeds.
struct PushFarm {
    static inline const QString Phone = QStringLiteral("13812345678");
    static inline const QString OpenId = QStringLiteral("oX8k2-the-operators-openid");
    static inline const QString Code = QStringLiteral("0123456789abcdef0123456789abcdef");

    // The web client's limits: a test of bad replies keeps them small, so
    // that a silent route or an endless body ends soon.
    explicit PushFarm(int timeoutMs = 5000, qint64 maxBodyBytes = WebOptions().maxBodyBytes)
    {
        started = service.start();
        service.configure(settings);
        service.bindPhone(Phone, {QStringLiteral("ops@example.cn"), QStringLiteral("farm_ops"), OpenId});
        settings.setFlag(SettingKeys::WeChatRegistered, true);
        settings.setValue(SettingKeys::WeChatPhone, Phone);
        WebOptions options;
        options.timeoutMs = timeoutMs;
        options.maxBodyBytes = maxBodyBytes;
        web.setOptions(options);
        log.setLogFile(&logFile);
    }

    // A new channel on the same folder: what a restart of the monitor makes.
    void open()
    {
        channel.reset();
        channel = std::make_unique<PushChannel>(settings, web, clock, log, dir.path(), Code);
        // Notices pushed in one turn still go together; tests need not wait for more.
        channel->setGatherMs(0);
    }
    // Runs the association and waits until it is over.
    bool associate()
    {
        if (!channel)
            open();
        QSignalSpy over(channel.get(), &PushChannel::associationChanged);
        channel->associate();
        return !over.isEmpty() || over.wait(10000);
    }
    // Waits until every notice pushed has its answer.
    bool settle()
    {
        return QTest::qWaitFor([this] { return channel->waiting() == 0; }, 20000);
    }
    bool pushAndSettle(const AlarmNotice& notice)
    {
        channel->push(notice);
        return settle();
    }

    QString address(const QByteArray& path) { return service.server().url(QString::fromLatin1(path)); }
    QString countFile() const { return dir.filePath(ProgramFiles::PushCount); }

    QStringList logTexts() const
    {
        QStringList texts;
        for (const RunLogEntry& e : log.entries())
            texts << e.text;
        return texts;
    }
    int logCount(const QString& text) const { return int(logTexts().count(text)); }

    // A secret found in the run log or the log file, or empty: the access
    // key, the openid and every token a message went with.
    QString leakedSecret(const QStringList& moreSecrets = {}) const
    {
        QStringList secrets =
            QStringList{service.accessKey, settings.value(SettingKeys::PushAccessKey), OpenId} + moreSecrets;
        for (const QByteArray& path : {LoopbackPushService::TemplatePath, LoopbackPushService::CustomerPath})
            for (const QUrlQuery& query : service.queries(path))
                secrets << query.queryItemValue(QStringLiteral("access_token"));
        if (!service.currentToken().isEmpty())
            secrets << service.currentToken();
        const QByteArray file = readBytes(logFile.path());
        const QString shown = logTexts().join(u'\n');
        for (const QString& secret : secrets) {
            if (!secret.isEmpty() && (file.contains(secret.toUtf8()) || shown.contains(secret)))
                return secret;
        }
        return {};
    }

    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2026, 12, 16), QTime(6, 52, 38))};
    Settings settings{dir.filePath(ProgramFiles::Config), dir.filePath(ProgramFiles::Install)};
    LogFile logFile{dir.filePath(ProgramFiles::Log)};
    RunLog log{clock};
    WebClient web{clock};
    LoopbackPushService service;
    bool started = false;
    std::unique_ptr<PushChannel> channel;
};
