/*
 * Lets a test script the answers beforehand and read back what was shown, with no window opened.
 */
#pragma once

#include "base/prompter.h"

#include <QList>
#include <QString>

// Records every message and question; answers questions from a queue, then
// with the default answer.
class RecordingPrompter final : public Prompter {
public:
    struct Message {
        enum class Kind { Inform, Warn, Ask } kind;
        QString title;
        QString text;
    };

    void inform(const QString& title, const QString& text) override;
    void warn(const QString& title, const QString& text) override;
    void ask(const QString& title, const QString& question, std::function<void(bool)> onAnswer) override;

    // Queue answers before the code under test asks, as ask() does not wait for one.
    void queueAnswer(bool yes) { m_answers.append(yes); }
    void setDefaultAnswer(bool yes) { m_defaultAnswer = yes; }

    const QList<Message>& messages() const { return m_messages; }
    QStringList texts() const;
    // Drops the messages only; queued answers and the default answer stay in force.
    void clear() { m_messages.clear(); }

private:
    QList<Message> m_messages;
    QList<bool> m_answers;
    bool m_defaultAnswer = true;
};
