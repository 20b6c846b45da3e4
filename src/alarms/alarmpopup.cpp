#include "alarms/alarmpopup.h"

#include "alarms/alarmnotice.h"
#include "alarms/alarmsettings.h"
#include "alarms/alarmtexts.h"
#include "base/namedcontrols.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <limits>

// The pictures live in a static library: referencing them here keeps the
// linker from dropping them.
static void initAlarmResources()
{
    Q_INIT_RESOURCE(alarms);
}

namespace {

// Fontconfig picks a CJK font where this one is missing.
const QString TitleFont = QStringLiteral("微软雅黑");

QString picturePath(AlarmPicture picture)
{
    switch (picture) {
    case AlarmPicture::Warning:
        return QStringLiteral(":/alarms/warning.png");
    case AlarmPicture::Ok:
        return QStringLiteral(":/alarms/ok.png");
    case AlarmPicture::Info:
        return QStringLiteral(":/alarms/info.png");
    }
    return {};
}

QPixmap scaledPicture(const QString& path, QSize size)
{
    return QPixmap(path).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

AlarmPopup::AlarmPopup(Settings& settings)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_settings(settings)
{
    static const bool loaded = (initAlarmResources(), true);
    Q_UNUSED(loaded);
    using namespace NamedControls;

    setObjectName(QStringLiteral("窗口_弹窗告警"));
    // Shown without taking the keyboard focus: the operator may be typing elsewhere.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWhite(this);
    setFixedSize(289, 145);
    centreOnScreen(this, nullptr);

    m_title = label(this, QStringLiteral("标签_标题"), {}, QRect(8, 8, 240, 24));
    m_title->setFont(QFont(TitleFont, 9));
    m_close = label(this, QStringLiteral("图片框_关闭"), {}, QRect(262, 8, 18, 18));
    m_close->setPixmap(scaledPicture(QStringLiteral(":/alarms/close.png"), m_close->size()));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->installEventFilter(this);
    m_picture = label(this, QStringLiteral("图片框_弹窗"), {}, QRect(22, 42, 72, 64));
    m_picture->setAlignment(Qt::AlignCenter);
    m_text = label(this, QStringLiteral("标签_弹窗"), {}, QRect(102, 42, 168, 82));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_onTop =
        checkBox(this, QStringLiteral("选择框_总在前"), AlarmTexts::AlwaysOnTop, QRect(193, 127, 88, 20));
    m_onTop->setFocusPolicy(Qt::NoFocus);

    m_stay = new QTimer(this);
    m_stay->setObjectName(QStringLiteral("时钟_弹窗销毁"));
    m_stay->setSingleShot(true);
    connect(m_stay, &QTimer::timeout, this, &QWidget::close);
    // The operator's choice holds for later notices and later runs.
    connect(m_onTop, &QCheckBox::clicked, this, [this](bool onTop) {
        AlarmSettings::savePopupOnTop(m_settings, onTop);
        setOnTop(onTop);
    });
}

void AlarmPopup::show(const AlarmNotice& notice)
{
    m_title->setText(notice.title);
    m_picture->setPixmap(scaledPicture(picturePath(notice.picture()), m_picture->size()));
    m_text->setText(notice.text);

    m_onTop->setChecked(notice.popupOnTop);
    setOnTop(notice.popupOnTop);
    QWidget::show();
    // Above the program's own windows also when it does not stay on top: a
    // window manager puts a window shown without activation beneath the
    // active one. Raised, not activated: the keyboard focus stays where the
    // operator is typing.
    raise();

    if (notice.popupSeconds > 0)
        m_stay->start(std::min(notice.popupSeconds, std::numeric_limits<int>::max() / 1000) * 1000);
    else
        m_stay->stop();
}

void AlarmPopup::setOnTop(bool onTop)
{
    if (onTop == bool(windowFlags() & Qt::WindowStaysOnTopHint))
        return;
    // Changing a window flag hides the window; a shown popup comes back at once.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown) {
        QWidget::show();
        raise();
    }
}

bool AlarmPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_close && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
