/*
 * Gathers alarm notices during one turn of the event loop and presents them together. present()
 * only stores and posts a single showPending(), which queues the popup notices worth showing and
 * plays the last sound asked for. showNext() then takes the queue one by one, driven by the dwell
 * timer. That timer and the posted call both hang on m_turn, so neither fires once the channel is
 * destroyed.
 */
#include "alarms/popupandsound.h"

#include "alarms/alarmnotice.h"
#include "alarms/alarmpopup.h"
#include "alarms/alarmsound.h"
#include "alarms/alarmtexts.h"
#include "base/atomicfile.h"
#include "base/runlog.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <utility>

PopupAndSound::PopupAndSound(Settings& settings, AlarmSound& sound) : m_settings(settings), m_sound(sound)
{
    m_dwell = new QTimer(&m_turn);
    m_dwell->setSingleShot(true);
    m_dwell->setInterval(DwellMs);
    QObject::connect(m_dwell, &QTimer::timeout, &m_turn, [this] { showNext(); });
}

PopupAndSound::~PopupAndSound() = default;

void PopupAndSound::present(const AlarmNotice& notice)
{
    if (notice.showPopup)
        m_popupNotices.append(notice);
    if (notice.playSound)
        m_soundFile = notice.soundFile;
    if (!m_posted) {
        m_posted = true;
        QTimer::singleShot(0, &m_turn, [this] { showPending(); });
    }
}

void PopupAndSound::showPending()
{
    m_posted = false;
    if (!m_popupNotices.isEmpty()) {
        // The last rig's notices of this turn, in the order they came.
        const QList<AlarmNotice> notices = std::exchange(m_popupNotices, {});
        // Walks back from the last notice while the rig stays the same: for rigs A, B, B it stops
        // at index 1, so both B notices are queued and A's is dropped. An unnamed rig gets its
        // last notice only.
        const QString& rig = notices.last().rig;
        qsizetype first = notices.size() - 1;
        while (first > 0 && !rig.isEmpty() && notices.at(first - 1).rig == rig)
            --first;
        m_waiting.append(notices.mid(first));
        while (m_waiting.size() > MaxWaiting)
            m_waiting.removeFirst();
        // A running timer will reach the new notices by itself; showing one now would cut short
        // the notice on screen.
        if (!m_dwell->isActive())
            showNext();
    }
    if (!m_soundFile.isEmpty()) {
        m_sound.play(m_soundFile);
        m_soundFile.clear();
    }
}

void PopupAndSound::showNext()
{
    if (m_waiting.isEmpty())
        return;
    if (!m_popup)
        m_popup = std::make_unique<AlarmPopup>(m_settings);
    m_popup->show(m_waiting.takeFirst());
    if (!m_waiting.isEmpty())
        m_dwell->start();
}

QWidget* PopupAndSound::popup() const
{
    return m_popup.get();
}

void PopupAndSound::writeDefaultSound(const QString& path, RunLog& log)
{
    // A link whose target is gone counts as not existing here, yet still occupies the path.
    if (QFileInfo::exists(path))
        return;
    QFile::remove(path); // a dangling link
    QFile sound(QStringLiteral(":/alarms/RING.mp3"));
    // Whole or not at all: a sound cut short by a full disk would play as noise.
    if (!sound.open(QIODevice::ReadOnly) || !AtomicFile::write(path, sound.readAll(), AtomicFile::Readable))
        log.add(AlarmTexts::SoundNotWritten + path);
}
