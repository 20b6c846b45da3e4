/*
 * Shows the stored alarm settings in a fixed-size window and writes the edited ones back as one
 * record. The controls are built first and then filled from that record, and nothing reaches the
 * settings until a save gathers the controls into a new copy of it. The record last loaded or
 * saved stays in the window, so that values without a control here survive a save. The two
 * hashrate limits are checked while the operator types, by going back to the last accepted text.
 */
#include "alarms/alarmsettingswindow.h"

#include "alarms/alarmsettings.h"
#include "alarms/alarmsound.h"
#include "alarms/alarmtexts.h"
#include "base/namedcontrols.h"
#include "base/prompter.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// A whole number; the stay time takes no minus.
const QRegularExpression WholeNumber(QStringLiteral("-?[0-9]{0,9}"));
// Nine digits at most, so the largest entry, 999999999, still fits a 32-bit int. Empty text passes
// as well; for the stay time it reads as 0, until closed.
const QRegularExpression Digits(QStringLiteral("[0-9]{0,9}"));

QGroupBox* groupBox(QWidget* parent, const QString& name, const QString& title, const QRect& geometry)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    return box;
}

QLineEdit* numberEdit(QWidget* parent, const QString& name, const QRect& geometry,
                      const QRegularExpression& pattern)
{
    QLineEdit* edit = NamedControls::lineEdit(parent, name, geometry);
    // The edit is the validator's parent, so the validator is deleted with it.
    edit->setValidator(new QRegularExpressionValidator(pattern, edit));
    return edit;
}

} // namespace

// The window deletes itself when it is closed or when parent is destroyed, whichever comes first,
// so the returned pointer is good only until then. With no parent, closing is what ends it.
AlarmSettingsWindow* AlarmSettingsWindow::open(QWidget* parent, Settings& settings, Prompter& prompter,
                                               AlarmSound& sound, QString defaultSoundFile)
{
    // No Qt parent: a window with an owner stays out of the taskbar. It goes with its owner instead.
    auto* window = new AlarmSettingsWindow(settings, prompter, sound, std::move(defaultSoundFile));
    // The window is also the connection's context: once it has gone, the connection goes too, and
    // a later end of the parent cannot delete it twice.
    if (parent)
        connect(parent, &QObject::destroyed, window, [window] { delete window; });
    NamedControls::showCentred(window, parent);
    return window;
}

AlarmSettingsWindow::AlarmSettingsWindow(Settings& settings, Prompter& prompter, AlarmSound& sound,
                                         QString defaultSoundFile, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      m_settings(settings), m_prompter(prompter.over(this)), m_sound(sound),
      m_defaultSoundFile(std::move(defaultSoundFile))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(AlarmTexts::SettingsTitle);
    NamedControls::setWhite(this);
    setFixedSize(565, 528);
    // The controls must exist before load(), which writes into them through the member pointers.
    buildControls();
    load();
}

void AlarmSettingsWindow::buildControls()
{
    using namespace NamedControls;
    m_taskbarOnly =
        checkBox(this, QStringLiteral("选择框_任务栏告警"), AlarmTexts::TaskbarOnly, QRect(16, 10, 312, 24));

    QGroupBox* items =
        groupBox(this, QStringLiteral("分组框_告警项目"), AlarmTexts::AlarmItems, QRect(8, 44, 544, 192));
    m_online = checkBox(items, QStringLiteral("选择框_上线告警"), AlarmTexts::Online, QRect(8, 20, 312, 24));
    m_offline =
        checkBox(items, QStringLiteral("选择框_断线告警"), AlarmTexts::Offline, QRect(8, 52, 312, 24));
    m_temperature = numberEdit(items, QStringLiteral("编辑框_告警温度"), QRect(8, 84, 56, 24), WholeNumber);
    // The two long help texts do not fit one line in any common font: they
    // wrap into the room up to the next row, so nothing is cut off.
    label(items, QStringLiteral("标签_温度告警"), AlarmTexts::TemperatureHelp, QRect(80, 80, 456, 36))
        ->setWordWrap(true);
    label(items, QStringLiteral("标签_算力预警说明"), AlarmTexts::RateHelp, QRect(8, 114, 528, 34))
        ->setWordWrap(true);
    m_zecXmrRate = Threshold{
        numberEdit(items, QStringLiteral("编辑框_ZEC或XMR阈值"), QRect(8, 148, 56, 24), WholeNumber),
        ZecXmrRateLimit,
        AlarmTexts::ZecXmrTooLargeTitle,
        AlarmTexts::ZecXmrTooLarge,
        {}};
    label(items, QStringLiteral("标签_ZEC或XMR"), AlarmTexts::ZecXmrRate, QRect(71, 148, 184, 24));
    m_ethRate = Threshold{
        numberEdit(items, QStringLiteral("编辑框_ETH或ETC阈值"), QRect(259, 148, 56, 24), WholeNumber),
        EthRateLimit,
        AlarmTexts::EthTooLargeTitle,
        AlarmTexts::EthTooLarge,
        {}};
    label(items, QStringLiteral("标签_ETH或ETC"), AlarmTexts::EthRate, QRect(322, 148, 214, 24));

    // The sound and popup groups have no caption: their switch sits on the top edge.
    QGroupBox* sound = groupBox(this, QStringLiteral("分组框_声音"), {}, QRect(8, 244, 544, 103));
    m_soundOn = checkBox(sound, QStringLiteral("选择框_声音告警"), AlarmTexts::SoundOn, QRect(8, -1, 88, 24));
    m_chooseSound =
        button(sound, QStringLiteral("按钮_设置报警声音"), AlarmTexts::ChooseSound, QRect(8, 28, 104, 24));
    m_testSound =
        button(sound, QStringLiteral("按钮_测试声音"), AlarmTexts::TestSound, QRect(120, 28, 64, 24));
    m_soundFile = lineEdit(sound, QStringLiteral("编辑框_音频地址"), QRect(7, 59, 505, 24));

    QGroupBox* popup = groupBox(this, QStringLiteral("分组框_弹窗告警"), {}, QRect(8, 350, 544, 96));
    m_popupOn = checkBox(popup, QStringLiteral("选择框_弹窗告警"), AlarmTexts::PopupOn, QRect(8, -3, 80, 24));
    label(popup, QStringLiteral("标签_停留时间"), AlarmTexts::StayTime, QRect(8, 38, 80, 24));
    m_staySeconds = numberEdit(popup, QStringLiteral("编辑框_停留时间"), QRect(90, 39, 56, 24), Digits);
    label(popup, QStringLiteral("标签_停留时间说明"), AlarmTexts::StayTimeHelp, QRect(152, 37, 216, 32))
        ->setWordWrap(true);

    QPushButton* saveButton =
        button(this, QStringLiteral("按钮_保存"), AlarmTexts::Save, QRect(280, 456, 80, 32));
    QPushButton* saveAndExit =
        button(this, QStringLiteral("按钮_保存退出"), AlarmTexts::SaveAndExit, QRect(368, 456, 80, 32));
    QPushButton* exit = button(this, QStringLiteral("按钮_退出"), AlarmTexts::Exit, QRect(456, 456, 80, 32));

    // The loop runs over pointers to the members, not copies, because each lambda keeps its
    // pointer and updates accepted through it for as long as the window lives. textEdited fires
    // for the operator's typing only, so the setText() calls in load() and refuseTooLarge() do not
    // come back here.
    for (Threshold* threshold : {&m_zecXmrRate, &m_ethRate})
        connect(threshold->edit, &QLineEdit::textEdited, this,
                [this, threshold](const QString& typed) { refuseTooLarge(*threshold, typed); });
    connect(m_soundOn, &QCheckBox::toggled, this, &AlarmSettingsWindow::followSoundSwitch);
    connect(m_chooseSound, &QPushButton::clicked, this, &AlarmSettingsWindow::chooseSoundFile);
    // Plays the path as it stands in the edit, so a file can be heard before it is saved.
    connect(m_testSound, &QPushButton::clicked, this, [this] { m_sound.play(m_soundFile->text()); });
    connect(saveButton, &QPushButton::clicked, this, &AlarmSettingsWindow::save);
    // The save comes first, while the window is still in use: close() sets off its deletion.
    connect(saveAndExit, &QPushButton::clicked, this, [this] {
        save();
        close();
    });
    // Closes without a save, so edits made since the last one are dropped.
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
}

void AlarmSettingsWindow::load()
{
    m_stored = AlarmSettings::load(m_settings, m_defaultSoundFile);
    m_taskbarOnly->setChecked(m_stored.taskbarOnly);
    m_online->setChecked(m_stored.onlineAlarm);
    m_offline->setChecked(m_stored.offlineAlarm);
    m_temperature->setText(m_stored.temperature);
    m_zecXmrRate.edit->setText(m_stored.hashrateH);
    // The stored text is the first one to go back to: a refused first keystroke restores it
    // instead of emptying the edit.
    m_zecXmrRate.accepted = m_zecXmrRate.edit->text();
    m_ethRate.edit->setText(m_stored.hashrateMh);
    m_ethRate.accepted = m_ethRate.edit->text();
    m_soundOn->setChecked(m_stored.sound);
    m_soundFile->setText(m_stored.soundFile);
    m_popupOn->setChecked(m_stored.popup);
    m_staySeconds->setText(m_stored.popupSeconds);
    // Needed although toggled is connected: setChecked() emits it only on a change, and a new
    // check box is already off. With the sound stored as off there would be no signal, and both
    // buttons would stay enabled.
    followSoundSwitch();
}

void AlarmSettingsWindow::save()
{
    // Starts from the stored record because the popup's always-on-top switch and the default sound
    // file have no control here; a blank record would lose them.
    AlarmSettings values = m_stored;
    values.taskbarOnly = m_taskbarOnly->isChecked();
    values.onlineAlarm = m_online->isChecked();
    values.offlineAlarm = m_offline->isChecked();
    values.temperature = m_temperature->text();
    values.hashrateH = m_zecXmrRate.edit->text();
    values.hashrateMh = m_ethRate.edit->text();
    values.sound = m_soundOn->isChecked();
    values.soundFile = m_soundFile->text();
    values.popup = m_popupOn->isChecked();
    values.popupSeconds = m_staySeconds->text();
    // A file that cannot be written is told once, by the settings themselves.
    values.save(m_settings);
    // The next save in a window left open builds on these values.
    m_stored = values;
}

// Keeps a hashrate edit below its limit, one edit at a time. With a limit of 100, typing 1, 0, 0
// accepts "1" and "10"; "100" is not below the limit, so the edit goes back to "10" and the
// message appears.
void AlarmSettingsWindow::refuseTooLarge(Threshold& threshold, const QString& typed)
{
    bool isNumber = false;
    const int value = typed.toInt(&isNumber);
    // Empty text and a lone "-" are no numbers but must pass, or the operator could not clear the
    // edit or begin a new value.
    if (!isNumber || value < threshold.limit) {
        threshold.accepted = typed;
        return;
    }
    // The keystroke that made it too large is undone; the message says what is allowed.
    threshold.edit->setText(threshold.accepted);
    m_prompter->warn(threshold.title, threshold.text);
}

void AlarmSettingsWindow::chooseSoundFile()
{
    // Opens in the folder of the path now in the edit. The dialog lives on the heap and deletes
    // itself on closing, since open() returns while it is still showing.
    auto* dialog = new QFileDialog(this, AlarmTexts::ChooseSound,
                                   QFileInfo(m_soundFile->text()).absolutePath(), AlarmTexts::SoundFilter);
    dialog->setObjectName(QStringLiteral("通用对话框_选择音频"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Runs only when a file was chosen; cancelling leaves the path alone. The choice goes into the
    // edit and is stored by the next save. Qt's "/" becomes the platform's separator, "\" on
    // Windows.
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& file) { m_soundFile->setText(QDir::toNativeSeparators(file)); });
    dialog->open();
}

// Only the two buttons follow the switch; the path can still be edited while the sound is off.
void AlarmSettingsWindow::followSoundSwitch()
{
    m_chooseSound->setEnabled(m_soundOn->isChecked());
    m_testSound->setEnabled(m_soundOn->isChecked());
}

void AlarmSettingsWindow::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget does not close on Escape as a QDialog does. Like the exit button, this saves
    // nothing.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
