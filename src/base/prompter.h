#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;

// Every message box and yes/no question goes through this seam: the window
// shows real dialogs, headless mode prints, tests answer from a script.
// Questions are asynchronous: the answer arrives in a callback, so no caller
// ever runs a nested event loop.
class Prompter {
public:
    virtual ~Prompter() = default;

    // A message with a short title; returns at once.
    virtual void inform(const QString& title, const QString& text) = 0;
    virtual void warn(const QString& title, const QString& text) = 0;
    // A yes/no question; onAnswer(true) for yes. It may be called before ask returns.
    virtual void ask(const QString& title, const QString& question, std::function<void(bool)> onAnswer) = 0;

    // The same prompter for the messages of one window (a widget, passed as
    // a QObject so that the core needs no widgets): they come up owned by
    // that window while it is shown, so that they stack above it even when
    // it stays on top or fills the screen. Without windows the owner does
    // not matter. The result must not outlive this prompter.
    virtual std::unique_ptr<Prompter> over(QObject* window);
};
