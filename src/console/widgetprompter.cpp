#include "console/widgetprompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QSpacerItem>

#include <algorithm>

#include <functional>
#include <memory>
#include <utility>

WidgetPrompter::WidgetPrompter(QWidget* parentWindow)
{
    m_queue->parent = parentWindow;
}

WidgetPrompter::WidgetPrompter(std::shared_ptr<Queue> queue, QWidget* owner)
    : m_queue(std::move(queue)), m_owner(owner)
{}

std::unique_ptr<Prompter> WidgetPrompter::over(QObject* window)
{
    // A private constructor: std::make_unique cannot reach it.
    return std::unique_ptr<Prompter>(new WidgetPrompter(m_queue, qobject_cast<QWidget*>(window)));
}

void WidgetPrompter::setParentWindow(QWidget* window)
{
    m_queue->parent = window;
}

void WidgetPrompter::inform(const QString& title, const QString& text)
{
    enqueue({QMessageBox::Information, title, text, {}, m_owner});
}

void WidgetPrompter::warn(const QString& title, const QString& text)
{
    enqueue({QMessageBox::Warning, title, text, {}, m_owner});
}

void WidgetPrompter::ask(const QString& title, const QString& question, std::function<void(bool)> onAnswer)
{
    // A question always answers, even when the caller passed no callback.
    if (!onAnswer)
        onAnswer = [](bool) {
        };
    enqueue({QMessageBox::Question, title, question, std::move(onAnswer), m_owner});
}

void WidgetPrompter::enqueue(Message message)
{
    m_queue->waiting.push_back(std::move(message));
    showNext(m_queue);
}

void WidgetPrompter::showNext(const std::shared_ptr<Queue>& queue)
{
    if (queue->open || queue->waiting.empty())
        return;
    Message message = std::move(queue->waiting.front());
    queue->waiting.pop_front();
    QMessageBox* box = make(*queue, message);
    queue->open = box;

    // Answered once: by the button, or "no" when the window the box sat over
    // closes and takes the box with it; either way the next message follows.
    std::weak_ptr<Queue> weak = queue;
    auto settle =
        std::make_shared<std::function<void(bool)>>([weak, onAnswer = std::move(message.onAnswer)](bool yes) {
            if (onAnswer)
                onAnswer(yes);
            if (const auto queue = weak.lock()) {
                queue->open = nullptr;
                showNext(queue);
            }
        });
    QObject::connect(box, &QDialog::finished, box, [box, settle] {
        QAbstractButton* clicked = box->clickedButton();
        std::exchange(*settle, {})(clicked && box->standardButton(clicked) == QMessageBox::Yes);
    });
    QObject::connect(box, &QObject::destroyed, [settle] {
        if (*settle)
            std::exchange(*settle, {})(false);
    });
    // Modal over its window; before the window exists (start-up messages)
    // modal to the whole program. Neither waits here.
    if (box->parentWidget()) {
        box->open();
    } else {
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    }
}

QMessageBox* WidgetPrompter::make(const Queue& queue, const Message& message)
{
    QWidget* main = queue.parent ? queue.parent->window() : nullptr;
    // A message without its own title carries the window's caption.
    QString caption = message.title;
    if (caption.isEmpty())
        caption = main ? main->windowTitle() : QGuiApplication::applicationDisplayName();
    // Owned by the window the message belongs to, so that the window manager
    // stacks it above that window, also one that stays on top or fills the
    // screen. Without one (or when it is hidden): over the window the operator
    // works in: a window that stays on top would cover a box over the main
    // window, and while the main window hides in the tray a box over it would
    // stay hidden too. Not a window that comes and goes by itself (the alarm
    // popup), nor one that has just closed and may still count as active on X11.
    QWidget* parent = message.owner ? message.owner->window() : nullptr;
    if (parent && !parent->isVisible())
        parent = nullptr;
    if (!parent) {
        parent = QApplication::activeWindow();
        if (parent && (parent->testAttribute(Qt::WA_ShowWithoutActivating) || !parent->isVisible()))
            parent = nullptr;
    }
    if (!parent && main && main->isVisible())
        parent = main;

    const bool question = message.icon == QMessageBox::Question;
    auto* box = new QMessageBox(message.icon, caption, message.text,
                                question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Plain text: messages may quote what a rig or a web service sent.
    box->setTextFormat(Qt::PlainText);
    if (question) {
        box->setDefaultButton(QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
    }
    // A short message would give a box too narrow for its title, and the
    // window manager cuts the title ("矿…置"): an empty row as wide as the
    // title bar needs holds the box open.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        const int wanted = QFontMetrics(titleFont).horizontalAdvance(caption) + TitleBarReserve;
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, std::max(grid->columnCount(), 1));
    }
    return box;
}
