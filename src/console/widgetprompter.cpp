#include "console/widgetprompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>

WidgetPrompter::WidgetPrompter(QWidget* parentWindow)
{
    m_queue->parent = parentWindow;
}

void WidgetPrompter::setParentWindow(QWidget* window)
{
    m_queue->parent = window;
}

void WidgetPrompter::inform(const QString& title, const QString& text)
{
    enqueue({QMessageBox::Information, title, text, {}});
}

void WidgetPrompter::warn(const QString& title, const QString& text)
{
    enqueue({QMessageBox::Warning, title, text, {}});
}

void WidgetPrompter::ask(const QString& title, const QString& question, std::function<void(bool)> onAnswer)
{
    // A question always answers, even when the caller passed no callback.
    if (!onAnswer)
        onAnswer = [](bool) {};
    enqueue({QMessageBox::Question, title, question, std::move(onAnswer)});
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

    std::weak_ptr<Queue> weak = queue;
    QObject::connect(box, &QDialog::finished, box, [box, weak, onAnswer = std::move(message.onAnswer)] {
        if (onAnswer) {
            QAbstractButton* clicked = box->clickedButton();
            onAnswer(clicked && box->standardButton(clicked) == QMessageBox::Yes);
        }
        if (const auto queue = weak.lock()) {
            queue->open = nullptr;
            showNext(queue);
        }
    });
    // Modal over the main window; before the window exists (start-up
    // messages) modal to the whole program. Neither waits here.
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
    // While the main window hides in the tray a box over it would stay hidden
    // too: it goes over the window the operator works in (the password window).
    QWidget* parent = main && !main->isVisible() ? QApplication::activeWindow() : main;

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
    return box;
}
