#include "push/bindingwindow.h"

#include "base/namedcontrols.h"
#include "base/prompter.h"
#include "push/pushconfig.h"
#include "push/pushtexts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>

// The picture lives in a static library: referencing it here keeps the
// linker from dropping it.
static void initPushResources()
{
    Q_INIT_RESOURCE(push);
}

namespace {

const QString QrPicture = QStringLiteral(":/push/follow-qr.png");
// The phone box takes a long integer's digits and nothing else.
const QRegularExpression LongInteger(QStringLiteral("[0-9]{0,19}"));

enum Step { PhoneStep, DetailsStep };

// A tab page: white like the window.
QWidget* page(QTabWidget* tabs, const QString& text)
{
    auto* page = new QWidget;
    NamedControls::setWhite(page);
    tabs->addTab(page, text);
    return page;
}

} // namespace

BindingWindow* BindingWindow::open(QWidget* parent, const BindingContext& context)
{
    if (!PushConfig::read(context.settings).configured()) {
        context.prompter.inform(PushTexts::WindowTitle, PushTexts::NotConfigured);
        return nullptr;
    }
    const PushBinding current = context.currentBinding ? context.currentBinding() : PushBinding{};
    if (const auto existing = BindingFlow::existingBinding(context.settings, current)) {
        context.prompter.inform(PushTexts::ExistingTitle, *existing);
        return nullptr;
    }
    // No Qt parent: a window with an owner stays out of the taskbar. It goes with its owner instead.
    auto* window = new BindingWindow(context);
    if (parent)
        connect(parent, &QObject::destroyed, window, [window] { delete window; });
    NamedControls::showCentred(window, parent);
    return window;
}

BindingWindow::BindingWindow(const BindingContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_flow(new BindingFlow(context, this))
{
    initPushResources();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_flow->title());
    NamedControls::setWhite(this);
    setFixedSize(496, 284);
    buildControls(PushConfig::read(context.settings).followAddress);

    connect(m_flow, &BindingFlow::titleChanged, this, &QWidget::setWindowTitle);
    connect(m_flow, &BindingFlow::busyChanged, this, &BindingWindow::followBusy);
    connect(m_flow, &BindingFlow::phoneConfirmed, this, &BindingWindow::showDetails);
    connect(m_flow, &BindingFlow::bound, this, &QWidget::close);
}

void BindingWindow::buildControls(const QString& followAddress)
{
    using namespace NamedControls;
    using namespace PushTexts;

    // The tabs are the two steps, and only the buttons move between them:
    // the second needs a confirmed phone. So the tab bar stays hidden, and
    // the pages cover the tab control from its corner, where the designed
    // places are measured from (the step buttons line up with 退出).
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("选择夹_注册"));
    m_tabs->setGeometry(0, 0, 489, 256);
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->hide();

    QWidget* bind = page(m_tabs, BindTab);
    label(bind, QStringLiteral("标签_绑定步骤一"), StepOne, QRect(8, 8, 392, 24));
    QLabel* qr = label(bind, QStringLiteral("图片框_服务号二维码"), {}, QRect(184, 35, 120, 120));
    QPixmap picture(QrPicture);
    if (picture.width() > qr->width() || picture.height() > qr->height())
        picture = picture.scaled(qr->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    qr->setPixmap(picture);
    qr->setAlignment(Qt::AlignCenter);
    qr->setToolTip(followAddress);
    label(bind, QStringLiteral("标签_绑定步骤二"), StepTwo, QRect(8, 160, 395, 24));
    label(bind, QStringLiteral("标签_绑定手机号"), PhoneLabel, QRect(63, 195, 64, 24));
    m_phone = lineEdit(bind, QStringLiteral("编辑框_绑定手机号"), QRect(136, 193, 240, 24));
    m_phone->setValidator(new QRegularExpressionValidator(LongInteger, m_phone));
    m_next = button(bind, QStringLiteral("按钮_确认手机号"), Next, QRect(296, 226, 73, 24));

    QWidget* details = page(m_tabs, DetailsTab);
    m_stepThree = label(details, QStringLiteral("标签_绑定步骤三"), StepThreeBlank, QRect(8, 27, 408, 24));
    label(details, QStringLiteral("标签_确认绑定手机号"), PhoneLabel, QRect(96, 96, 48, 24));
    m_confirmedPhone = lineEdit(details, QStringLiteral("编辑框_确认绑定手机号"), QRect(180, 94, 240, 24));
    m_confirmedPhone->setReadOnly(true);
    label(details, QStringLiteral("标签_微信号"), WeChatLabel, QRect(38, 131, 106, 24));
    m_weChat = lineEdit(details, QStringLiteral("编辑框_微信号"), QRect(180, 132, 240, 24));
    label(details, QStringLiteral("标签_邮箱"), EmailLabel, QRect(87, 167, 56, 24));
    m_email = lineEdit(details, QStringLiteral("编辑框_邮箱"), QRect(180, 169, 240, 24));
    m_back = button(details, QStringLiteral("按钮_回绑定手机"), Back, QRect(207, 226, 73, 24));
    m_finish = button(details, QStringLiteral("按钮_完成绑定"), Finish, QRect(296, 226, 73, 24));

    // The window's own button, over the tab control on both tabs.
    QPushButton* quit = button(this, QStringLiteral("按钮_退出"), Quit, QRect(384, 226, 80, 24));
    quit->raise();

    connect(m_next, &QPushButton::clicked, this, [this] { m_flow->confirmPhone(m_phone->text()); });
    connect(m_finish, &QPushButton::clicked, this,
            [this] { m_flow->registerDetails(m_weChat->text(), m_email->text()); });
    connect(m_back, &QPushButton::clicked, this, [this] { m_tabs->setCurrentIndex(PhoneStep); });
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
}

void BindingWindow::showDetails(const ConfirmedPhone& confirmed)
{
    m_confirmedPhone->setText(confirmed.phone);
    m_stepThree->setText(confirmed.stepText);
    // What the service knows replaces what was typed; otherwise the boxes stay for the operator.
    if (!confirmed.weChat.isEmpty()) {
        m_weChat->setText(confirmed.weChat);
        m_email->setText(confirmed.email);
    }
    m_tabs->setCurrentIndex(DetailsStep);
}

void BindingWindow::followBusy(bool busy)
{
    // One request at a time; 退出 always works (closing drops the request).
    for (QPushButton* step : {m_next, m_back, m_finish})
        step->setEnabled(!busy);
}

void BindingWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
