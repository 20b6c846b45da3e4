#include "alarms/popupandsound.h"

#include "alarms/alarmnotice.h"
#include "alarms/alarmpopup.h"
#include "alarms/alarmsound.h"
#include "alarms/alarmtexts.h"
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
    if (!QFile::copy(QStringLiteral(":/alarms/RING.mp3"), path)) {
        log.add(AlarmTexts::SoundNotWritten + path);
        return;
    }
    // Copied from the resources, the file would keep their read-only mode.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}
