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

PopupAndSound::PopupAndSound(Settings& settings, AlarmSound& sound) : m_settings(settings), m_sound(sound) {}

PopupAndSound::~PopupAndSound() = default;

void PopupAndSound::present(const AlarmNotice& notice)
{
    if (notice.showPopup)
        m_popupNotice = notice;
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
    if (m_popupNotice) {
        if (!m_popup)
            m_popup = std::make_unique<AlarmPopup>(m_settings);
        m_popup->show(*m_popupNotice);
        m_popupNotice.reset();
    }
    if (!m_soundFile.isEmpty()) {
        m_sound.play(m_soundFile);
        m_soundFile.clear();
    }
}

QWidget* PopupAndSound::popup() const
{
    return m_popup.get();
}

void PopupAndSound::writeDefaultSound(const QString& path, RunLog& log)
{
    if (QFileInfo::exists(path))
        return;
    QFile::remove(path); // a dangling link
    QFile sound(QStringLiteral(":/alarms/RING.mp3"));
    // Whole or not at all: a sound cut short by a full disk would play as noise.
    if (!sound.open(QIODevice::ReadOnly) || !AtomicFile::write(path, sound.readAll(), AtomicFile::Readable))
        log.add(AlarmTexts::SoundNotWritten + path);
}
