/*
 * Fetches the version source's answer on a timer and compares it with this program's version and
 * with the rigs in the registry. Control runs from check() through the fetch callback to read(),
 * which lets newer() pick the releases and announces those not told yet. m_checking holds back a
 * second request while one is out. m_told lives only as long as the object, so a restart announces
 * a release again.
 */
#include "help/releasecheck.h"

#include "base/runlog.h"
#include "base/settingkeys.h"
#include "base/settings.h"
#include "help/helptexts.h"
#include "riglink/rigregistry.h"
#include "web/webclient.h"

#include <QHash>
#include <QTimer>

using ReleaseSource::Program;

QString ReleaseNotice::headline() const
{
    QString words;
    switch (program) {
    case Program::Zec:
        words = HelpTexts::NoticeZec;
        break;
    case Program::Xmr:
        words = HelpTexts::NoticeXmr;
        break;
    case Program::EthEtc:
        words = HelpTexts::NoticeEth;
        break;
    case Program::Monitor:
        words = HelpTexts::NoticeMonitor;
        break;
    }
    if (address.isEmpty())
        return words + version;
    return words + version + HelpTexts::NoticeInvitation;
}

QString ReleaseNotice::text() const
{
    return address.isEmpty() ? headline() : headline() + HelpTexts::NoticeAddress + address;
}

ReleaseCheck::ReleaseCheck(const Settings& settings, WebClient& web, const RigRegistry& registry,
                           RunLog& runLog, const QString& ownVersion, QObject* parent)
    : QObject(parent), m_settings(settings), m_web(web), m_registry(registry), m_runLog(runLog),
      m_own(VersionNumber::parse(ownVersion)), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("时钟_升级推送"));
    connect(m_timer, &QTimer::timeout, this, &ReleaseCheck::check);
}

void ReleaseCheck::start()
{
    m_timer->start(IntervalMs);
    // The repeating timer first fires after a whole interval, hence the separate single shot.
    QTimer::singleShot(FirstCheckMs, this, &ReleaseCheck::check);
}

void ReleaseCheck::check()
{
    const QString address = m_settings.value(SettingKeys::VersionSource).trimmed();
    if (address.isEmpty() || m_checking)
        return;
    m_checking = true;
    WebRequest request;
    request.address = address;
    m_web.fetch(request, this, [this](const WebAnswer& answer) {
        // Cleared ahead of the error test, so that a failed request doesn't block the later ticks.
        m_checking = false;
        if (!answer.ok())
            return m_runLog.add(HelpTexts::CheckFailed + answer.errorText());
        read(answer.text());
    });
}

void ReleaseCheck::read(const QString& answer)
{
    const QList<ReleaseSource::Published> published = ReleaseSource::read(answer);
    // One readable version is enough to go on, as newer() skips the others; an answer without any
    // is logged as a failed check.
    const bool anyVersion = std::any_of(published.begin(), published.end(), [](const auto& p) {
        return VersionNumber::parse(p.version).has_value();
    });
    if (!anyVersion)
        return m_runLog.add(HelpTexts::CheckFailed + HelpTexts::NoVersions);
    if (!m_own)
        return;
    for (const ReleaseNotice& notice : newer(published, *m_own, m_registry)) {
        // The version comes without its leading V, so "V3.2.2" and "3.2.2" share one key, but
        // "3.2" and "3.2.0" are told separately.
        const QString key = ReleaseSource::memberName(notice.program) + u' ' + notice.version;
        if (m_told.contains(key))
            continue;
        m_told.insert(key);
        m_runLog.add(HelpTexts::NoticeLog + notice.text());
        emit announced(notice);
    }
}

QList<ReleaseNotice> ReleaseCheck::newer(const QList<ReleaseSource::Published>& published,
                                         const VersionNumber& monitor, const RigRegistry& registry)
{
    // The oldest version that an online rig of each edition runs.
    QHash<int, VersionNumber> oldest;
    for (const RigKey key : registry.keys()) {
        const RigRecord* rig = registry.find(key);
        const Program edition = ReleaseSource::editionOf(rig->coin);
        const std::optional<VersionNumber> version = VersionNumber::parse(rig->version);
        // Offline rigs, coins without an edition and unreadable versions must not set the minimum.
        if (!rig->online || edition == Program::Monitor || !version)
            continue;
        const auto it = oldest.find(int(edition));
        if (it == oldest.end() || *version < *it)
            oldest.insert(int(edition), *version);
    }
    QList<ReleaseNotice> notices;
    for (const ReleaseSource::Published& p : published) {
        const std::optional<VersionNumber> version = VersionNumber::parse(p.version);
        if (!version)
            continue;
        // With online XMR rigs on 3.1.0 and 3.2.2 the oldest is 3.1.0, so a published 3.2.2 counts
        // as newer; once both run 3.2.2 it doesn't. An edition that no online rig runs has no
        // entry and gives no notice.
        const bool isNewer = p.program == Program::Monitor
                                 ? monitor < *version
                                 : oldest.contains(int(p.program)) && oldest.value(int(p.program)) < *version;
        if (isNewer) {
            QString shown = p.version.trimmed();
            if (shown.startsWith(u'V') || shown.startsWith(u'v'))
                shown.remove(0, 1); // the words end in "V" already
            notices.append({p.program, shown, p.address});
        }
    }
    return notices;
}
