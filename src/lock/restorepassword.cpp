#include "lock/restorepassword.h"

#include "base/settings.h"
#include "lock/locktexts.h"
#include "lock/passwordhash.h"

RestorePassword::RestorePassword(Settings& settings, QObject* parent) : QObject(parent), m_settings(settings)
{}

RestorePassword::~RestorePassword()
{
    // The worker only reads plain data and posts to this object; a post that
    // arrives after this point is discarded with the object.
    if (m_worker.joinable())
        m_worker.join();
}

bool RestorePassword::verify(const QString& entry)
{
    return apply(compute(Request{false, entry, {}, {}}, stored())).matched;
}

RestorePassword::ChangeResult RestorePassword::change(const QString& current, const QString& next,
                                                      const QString& repeat)
{
    return apply(compute(Request{true, current, next, repeat}, stored())).result;
}

void RestorePassword::verifyLater(const QString& entry, QObject* context, std::function<void(bool)> done)
{
    enqueue(Job{Request{false, entry, {}, {}}, context, [done = std::move(done)](const Outcome& outcome) {
                    done(outcome.matched);
                }});
}

void RestorePassword::changeLater(const QString& current, const QString& next, const QString& repeat,
                                  QObject* context, std::function<void(ChangeResult)> done)
{
    enqueue(
        Job{Request{true, current, next, repeat}, context, [done = std::move(done)](const Outcome& outcome) {
                done(outcome.result);
            }});
}

QString RestorePassword::message(ChangeResult result)
{
    switch (result) {
    case ChangeResult::Changed:
        return {};
    case ChangeResult::WrongCurrent:
        return LockTexts::WrongCurrent;
    case ChangeResult::Mismatch:
        return LockTexts::Mismatch;
    case ChangeResult::Empty:
        return LockTexts::EmptyPassword;
    case ChangeResult::TooLong:
        return LockTexts::TooLong;
    case ChangeResult::NotSaved:
        return LockTexts::NotSaved;
    }
    return {};
}

RestorePassword::Outcome RestorePassword::compute(const Request& request, const Stored& stored)
{
    Outcome out;
    bool renew = false; // replace the stored form with a fresh one-way form of the entry
    if (stored.password.isEmpty()) {
        out.matched = PasswordHash::isHashed(stored.fallback)
                          ? PasswordHash::matches(stored.fallback, request.entry)
                          : PasswordHash::equalPlain(stored.fallback, request.entry);
    } else if (PasswordHash::isHashed(stored.password)) {
        out.matched = PasswordHash::matches(stored.password, request.entry);
        renew = out.matched && PasswordHash::needsRehash(stored.password);
    } else {
        // A clear text from an older version: it goes on the first right entry.
        out.matched = PasswordHash::equalPlain(stored.password, request.entry);
        renew = out.matched;
    }

    if (request.change) {
        if (!out.matched)
            out.result = ChangeResult::WrongCurrent;
        else if (request.next != request.repeat)
            out.result = ChangeResult::Mismatch;
        else if (request.next.isEmpty())
            out.result = ChangeResult::Empty;
        else if (request.next.size() > MaxLength)
            out.result = ChangeResult::TooLong;
        else {
            out.store = PasswordHash::make(request.next);
            out.result = out.store.isEmpty() ? ChangeResult::NotSaved : ChangeResult::Changed;
            return out;
        }
    }
    if (renew)
        out.store = PasswordHash::make(request.entry);
    return out;
}

RestorePassword::Stored RestorePassword::stored() const
{
    return Stored{m_settings.value(SettingKeys::RestorePassword),
                  m_settings.value(SettingKeys::DefaultRestorePassword)};
}

RestorePassword::Outcome RestorePassword::apply(Outcome outcome)
{
    if (outcome.store.isEmpty())
        return outcome;
    const bool saved = m_settings.setValue(SettingKeys::RestorePassword, outcome.store);
    // A failed migration is harmless: the old clear text still works and is tried again next time.
    if (!saved && outcome.result == ChangeResult::Changed)
        outcome.result = ChangeResult::NotSaved;
    return outcome;
}

void RestorePassword::enqueue(Job job)
{
    Q_ASSERT(job.context);
    m_queue.append(std::move(job));
    startNext();
}

void RestorePassword::startNext()
{
    if (m_worker.joinable() || m_queue.isEmpty())
        return;
    // The snapshot is taken here, on this object's thread, after the previous
    // request has been written, so queued requests see each other's effects.
    m_worker = std::thread([this, request = m_queue.first().request, snapshot = stored()] {
        const Outcome outcome = compute(request, snapshot);
        QMetaObject::invokeMethod(
            this, [this, outcome] { finishRunning(outcome); }, Qt::QueuedConnection);
    });
}

void RestorePassword::finishRunning(const Outcome& outcome)
{
    m_worker.join();
    const Job job = m_queue.takeFirst();
    const Outcome applied = apply(outcome);
    // Start the next request before answering: the answer may close windows
    // or ask again.
    startNext();
    if (job.context)
        job.done(applied);
}
