#include "base/prompter.h"

#include <utility>

namespace {

// Where messages have no window to sit over, one window's prompter is the
// prompter itself.
class Forwarding final : public Prompter {
public:
    explicit Forwarding(Prompter& target) : m_target(target) {}

    void inform(const QString& title, const QString& text) override { m_target.inform(title, text); }
    void warn(const QString& title, const QString& text) override { m_target.warn(title, text); }
    void ask(const QString& title, const QString& question, std::function<void(bool)> onAnswer) override
    {
        m_target.ask(title, question, std::move(onAnswer));
    }

private:
    Prompter& m_target;
};

} // namespace

std::unique_ptr<Prompter> Prompter::over(QObject* /*window*/)
{
    return std::make_unique<Forwarding>(*this);
}
