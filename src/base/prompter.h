#pragma once

#include <QString>

#include <functional>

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
};
