#pragma once

#include "base/prompter.h"

#include <QMessageBox>
#include <QPointer>

#include <deque>
#include <memory>

// The Prompter as message boxes. Never blocks: each box is opened window
// modal over its window and answers through its callback when closed. Its
// window is the one the message belongs to (over()); otherwise the window the
// operator works in, else the main window. The box is that window's child,
// so the window manager keeps it above that window.
// One box at a time: a message asked for while another is open waits until
// the operator has closed that one, so a later box never covers an earlier
// one (a batch's refusals, then its summary). Constructed before the window
// exists, so the window is set later.
class WidgetPrompter final : public Prompter {
public:
    // What a title bar takes beside its caption: the window icon, the
    // buttons and the margins (the window manager draws them; this is room
    // for the common ones). A box is at least its title's width plus this.
    static constexpr int TitleBarReserve = 120;

    explicit WidgetPrompter(QWidget* parentWindow = nullptr);

    void setParentWindow(QWidget* window);

    void inform(const QString& title, const QString& text) override;
    void warn(const QString& title, const QString& text) override;
    // Closing the box without choosing (Esc, the close box) answers no.
    void ask(const QString& title, const QString& question, std::function<void(bool)> onAnswer) override;
    // Shares this prompter's queue: one box at a time across all windows.
    std::unique_ptr<Prompter> over(QObject* window) override;

private:
    struct Message {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        std::function<void(bool)> onAnswer; // questions only
        QPointer<QWidget> owner;            // the window it belongs to, if any
    };
    // Shared with the open box, which may outlive the prompter.
    struct Queue {
        QPointer<QWidget> parent;
        std::deque<Message> waiting;
        QPointer<QMessageBox> open;
    };

    WidgetPrompter(std::shared_ptr<Queue> queue, QWidget* owner);

    void enqueue(Message message);
    static void showNext(const std::shared_ptr<Queue>& queue);
    static QMessageBox* make(const Queue& queue, const Message& message);

    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
    QPointer<QWidget> m_owner;
};
