#include "console/widgetprompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>

WidgetPrompter::WidgetPrompter(QWidget* parentWindow) : m_parent(parentWindow) {}

void WidgetPrompter::setParentWindow(QWidget* window)
{
    m_parent = window;
}

void WidgetPrompter::inform(const QString& title, const QString& text)
{
    show(make(QMessageBox::Information, title, text, QMessageBox::Ok));
}

void WidgetPrompter::warn(const QString& title, const QString& text)
{
    show(make(QMessageBox::Warning, title, text, QMessageBox::Ok));
}

void WidgetPrompter::ask(const QString& title, const QString& question, std::function<void(bool)> onAnswer)
{
    QMessageBox* box = make(QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    QObject::connect(box, &QDialog::finished, box, [box, onAnswer = std::move(onAnswer)] {
        QAbstractButton* clicked = box->clickedButton();
        if (onAnswer)
            onAnswer(clicked && box->standardButton(clicked) == QMessageBox::Yes);
    });
    show(box);
}

QMessageBox* WidgetPrompter::make(QMessageBox::Icon icon, const QString& title, const QString& text,
                                  QMessageBox::StandardButtons buttons)
{
    QWidget* main = m_parent ? m_parent->window() : nullptr;
    // A message without its own title carries the window's caption.
    QString caption = title;
    if (caption.isEmpty())
        caption = main ? main->windowTitle() : QGuiApplication::applicationDisplayName();
    // While the main window hides in the tray a box over it would stay hidden
    // too: it goes over the window the operator works in (the password window).
    QWidget* parent = main && !main->isVisible() ? QApplication::activeWindow() : main;

    auto* box = new QMessageBox(icon, caption, text, buttons, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Plain text: messages may quote what a rig or a web service sent.
    box->setTextFormat(Qt::PlainText);
    return box;
}

void WidgetPrompter::show(QMessageBox* box)
{
    // Modal over the main window; before the window exists (start-up
    // messages) modal to the whole program. Neither waits here.
    if (box->parentWidget()) {
        box->open();
    } else {
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    }
}
