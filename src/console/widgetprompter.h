#pragma once

#include "base/prompter.h"

#include <QMessageBox>
#include <QPointer>

// The Prompter as message boxes. Never blocks: each box is opened window
// modal over the main window and answers through its callback when closed.
// Constructed before the window exists, so the window is set later.
class WidgetPrompter final : public Prompter {
public:
    explicit WidgetPrompter(QWidget* parentWindow = nullptr);

    void setParentWindow(QWidget* window);

    void inform(const QString& title, const QString& text) override;
    void warn(const QString& title, const QString& text) override;
    // Closing the box without choosing (Esc, the close box) answers no.
    void ask(const QString& title, const QString& question, std::function<void(bool)> onAnswer) override;

private:
    QMessageBox* make(QMessageBox::Icon icon, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons);
    static void show(QMessageBox* box);

    QPointer<QWidget> m_parent;
};
