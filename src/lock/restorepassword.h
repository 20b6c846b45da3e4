#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <thread>

class Settings;

// The tray restore password, kept in config.ini under "Tray" / "Password" in
// its one-way form only. While nothing is stored, the installation's default
// ("Tray" / "DefaultPassword" of install.ini, clear text or one-way form)
// applies. A clear text left in "Password" by an older version is accepted
// and replaced by its one-way form on the first right entry.
//
// One check costs an Argon2id run (about 150 ms, a change two of them), so
// the windows use the ...Later forms, which work on a thread of their own and
// answer on this object's thread. Do not mix the blocking and the queued forms
// on one object while a queued request is pending.
class RestorePassword : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxLength = 20;

    enum class ChangeResult {
        Changed,
        WrongCurrent,
        Mismatch, // new password and its confirmation differ
        Empty,    // an empty new password would leave the window unguarded
        TooLong,  // more than MaxLength characters
        NotSaved, // config.ini could not be written; the new password holds until the program ends
    };
    Q_ENUM(ChangeResult)

    explicit RestorePassword(Settings& settings, QObject* parent = nullptr);
    // Waits for a check in progress; requests still queued are dropped unanswered.
    ~RestorePassword() override;

    // Blocking forms.
    bool verify(const QString& entry);
    ChangeResult change(const QString& current, const QString& next, const QString& repeat);

    // Queued forms: requests run one after another in the order asked; done
    // runs on this object's thread after the call has returned, and not at
    // all when context has been destroyed by then. context must not be null.
    void verifyLater(const QString& entry, QObject* context, std::function<void(bool matched)> done);
    void changeLater(const QString& current, const QString& next, const QString& repeat, QObject* context,
                     std::function<void(ChangeResult)> done);

    bool isBusy() const { return !m_queue.isEmpty(); }

    // The operator's message for a result; empty for Changed.
    static QString message(ChangeResult result);

private:
    // What a check needs, plain data, so it can travel to the worker thread.
    struct Request {
        bool change = false;
        QString entry; // the password, or the current one for a change
        QString next;
        QString repeat;
    };
    struct Stored {
        QString password; // "Tray" / "Password": one-way form, old clear text or empty
        QString fallback; // the installation's default
    };
    struct Outcome {
        bool matched = false;
        ChangeResult result = ChangeResult::WrongCurrent;
        QString store; // the one-way form to write, if any
    };

    struct Job {
        Request request;
        QPointer<QObject> context;
        std::function<void(const Outcome&)> done;
    };

    static Outcome compute(const Request& request, const Stored& stored);
    Stored stored() const;
    Outcome apply(Outcome outcome);
    void enqueue(Job job);
    void startNext();
    void finishRunning(const Outcome& outcome);

    Settings& m_settings;
    QList<Job> m_queue; // the first one runs while m_worker is joinable
    std::thread m_worker;
};
