/*
 * Keeps prompts in the order they arrive and answers questions at once, within ask().
 */
#include "recordingprompter.h"

void RecordingPrompter::inform(const QString& title, const QString& text)
{
    m_messages.append({Message::Kind::Inform, title, text});
}

void RecordingPrompter::warn(const QString& title, const QString& text)
{
    m_messages.append({Message::Kind::Warn, title, text});
}

void RecordingPrompter::ask(const QString& title, const QString& question, std::function<void(bool)> onAnswer)
{
    m_messages.append({Message::Kind::Ask, title, question});
    // The answer leaves the queue before the callback runs, so a question asked from inside it
    // gets the next one.
    const bool yes = m_answers.isEmpty() ? m_defaultAnswer : m_answers.takeFirst();
    onAnswer(yes);
}

QStringList RecordingPrompter::texts() const
{
    QStringList out;
    for (const auto& m : m_messages)
        out << m.text;
    return out;
}
