#pragma once

#include "help/releasesource.h"
#include "help/versionnumber.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class QTimer;
class RigRegistry;
class RunLog;
class Settings;
class WebClient;

// One newer release, as the status bar announces it.
struct ReleaseNotice {
    ReleaseSource::Program program = ReleaseSource::Program::Monitor;
    QString version;
    QString address; // empty when the source gave no usable one

    // The program's words, the version and, with an address, the invitation
    // to double-click: what the operator reads.
    QString headline() const;
    // The headline and, with an address, the address behind it.
    QString text() const;
};

Q_DECLARE_METATYPE(ReleaseNotice)

// The release notices: shortly after start and every 30 minutes
// (时钟_升级推送) the version source is asked for the newest versions. A
// newer monitor than this one, or a newer agent than the oldest that an
// online rig of that edition runs, is announced once per version.
class ReleaseCheck : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 1'800'000;
    static constexpr int FirstCheckMs = 10'000;

    ReleaseCheck(const Settings& settings, WebClient& web, const RigRegistry& registry, RunLog& runLog,
                 const QString& ownVersion, QObject* parent = nullptr);

    // Starts the timer; the first check follows FirstCheckMs later.
    void start();
    // Asks the source now (the timer's tick). Nothing when no source is set
    // or a check is still out.
    void check();

    // The newer releases for what runs now: pure, for the check and tests.
    static QList<ReleaseNotice> newer(const QList<ReleaseSource::Published>& published,
                                      const VersionNumber& monitor, const RigRegistry& registry);

signals:
    // A release announced for the first time.
    void announced(const ReleaseNotice& notice);

private:
    void read(const QString& answer);

    const Settings& m_settings;
    WebClient& m_web;
    const RigRegistry& m_registry;
    RunLog& m_runLog;
    std::optional<VersionNumber> m_own;
    QTimer* m_timer;
    bool m_checking = false;
    QSet<QString> m_told; // program and version of every notice given
};
