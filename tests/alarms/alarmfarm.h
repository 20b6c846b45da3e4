#pragma once

#include "alarms/alarmchannels.h"
#include "alarms/alarmnotice.h"
#include "alarms/alarmrules.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "riglink/protocol.h"
#include "riglink/rigregistry.h"
#include "support/manualclock.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

// Records what the rules present and push.
struct AlarmRecorder : AlarmPresenter, PushSink {
    void present(const AlarmNotice& notice) override { shown.append(notice); }
    void push(const AlarmNotice& notice) override { pushed.append(notice); }
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const AlarmNotice& n : shown)
            texts << n.text;
        return texts;
    }
    QStringList pushedContents() const
    {
        QStringList texts;
        for (const AlarmNotice& n : pushed)
            texts << n.content;
        return texts;
    }
    QList<AlarmNotice> shown;
    QList<AlarmNotice> pushed;
};

// A registry fed with link events, the rules over it and their channels.
// Settings are written before start(), as config.ini would hold them.
struct AlarmFarm {
    AlarmFarm()
    {
        settings.setFlag(SettingKeys::AlarmTaskbarOnly, false);
        // Pushes at once; the tests of settling set it back.
        settings.setValue(SettingKeys::PushSettleSeconds, QStringLiteral("0"));
    }

    void set(const SettingKey& key, const QString& value) { settings.setValue(key, value); }
    void start()
    {
        rules = std::make_unique<AlarmRules>(registry, settings, clock, log, &recorder, &recorder,
                                             [this] { return minimised; });
        rules->setServiceRunning(true);
    }

    // A rig on its own connection (and pcid, so it is found again when it comes back).
    RigKey connect(ConnectionId connection, const QString& name, const QString& coin = QStringLiteral("ETH"),
                   const QString& gpu = QString())
    {
        LinkEvent up;
        up.kind = LinkEvent::Kind::Connected;
        up.connection = connection;
        up.peerIp = QStringLiteral("10.0.0.%1").arg(connection);
        registry.applyBatch({up, status(connection, name, coin, gpu)});
        settle();
        return registry.findByConnection(connection)->key;
    }
    void report(ConnectionId connection, const QString& gpu)
    {
        const RigRecord* rig = registry.findByConnection(connection);
        registry.applyBatch({status(connection, rig->miner, rig->coin, gpu)});
        settle();
    }
    void drop(ConnectionId connection)
    {
        LinkEvent down;
        down.kind = LinkEvent::Kind::Disconnected;
        down.connection = connection;
        registry.applyBatch({down});
        settle();
    }
    // Lets the rules finish what waits for the end of a registry change.
    static void settle() { QCoreApplication::processEvents(); }

    int logCount(const QString& text) const
    {
        int count = 0;
        for (const RunLogEntry& e : log.entries())
            count += e.text == text ? 1 : 0;
        return count;
    }

    static LinkEvent status(ConnectionId connection, const QString& name, const QString& coin,
                            const QString& gpu)
    {
        LinkEvent e;
        e.kind = LinkEvent::Kind::Status;
        e.connection = connection;
        const QString line = QStringLiteral("<矿工:%1><总算力:1><GPU:%2><币种:%3><KH:N><code:>{%pcid:PC-%1!}")
                                 .arg(name, gpu, coin);
        e.status = parseStatus(line.toStdString());
        return e;
    }

    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("config.ini")),
                      dir.filePath(QStringLiteral("install.ini"))};
    ManualClock clock;
    RigRegistry registry{clock};
    RunLog log{clock};
    AlarmRecorder recorder;
    bool minimised = false;
    std::unique_ptr<AlarmRules> rules;
};
