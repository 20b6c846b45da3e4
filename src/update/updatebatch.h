#pragma once

#include "riglink/rigrecord.h"
#include "update/downloadresult.h"
#include "update/updatefile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class IoThread;
class LinkServer;
class Prompter;
class RigRegistry;
class RunLog;
class UpdateServer;
template <typename T> class QFutureWatcher;

// What a batch update works with.
struct UpdateContext {
    RigRegistry& registry;
    LinkServer& link;
    IoThread& io;
    RunLog& runLog;
    Prompter& prompter;
    quint16 port;       // the update port (4490 unless the command line says otherwise)
    QString copyFolder; // where the private copy of the chosen file is made
    // Told each run-log line of a batch: its start and end (rig 0) and each
    // rig's result; the history keeps them. Empty: nobody listens.
    std::function<void(RigKey rig, const QString& text)> events{};
};

// One rig of the list: its miner name and where it stands.
struct UpdateRow {
    RigKey rig = 0;
    QString miner;
    QString status; // empty until its turn
    bool ended = false;
    bool delivered = false; // every byte reached the rig (verified or not)
    bool verified = false;  // and the rig reported the file's SHA-256
};

// A batch update: the rigs of the list, one after another, are told to fetch
// the chosen file and served it from the update port, which is open while
// this object lives. Each rig ends with a status of its own; a rig that fails
// does not stop the batch.
class UpdateBatch : public QObject {
    Q_OBJECT
public:
    struct Timeouts {
        // From the command to the rig's download.
        std::chrono::milliseconds download{60'000};
        UpdateTimeouts port;
    };

    // The ticked rigs that are online, in the given order, each once.
    static QList<RigKey> onlineRigs(const RigRegistry& registry, const QList<RigKey>& ticked);

    UpdateBatch(const UpdateContext& context, const QList<RigKey>& rigs, const Timeouts& timeouts,
                QObject* parent = nullptr);
    UpdateBatch(const UpdateContext& context, const QList<RigKey>& rigs, QObject* parent = nullptr)
        : UpdateBatch(context, rigs, Timeouts{}, parent)
    {}
    ~UpdateBatch() override;

    const QList<UpdateRow>& rows() const { return m_rows; }
    UpdateServer& server() { return *m_server; }

    // Opens the update port; a port in use or refused is told to the operator
    // and false returned. start() tries again.
    bool openPort();

    // Reads the chosen file in the background; fileChanged() follows once it
    // is ready or refused (with the operator told why). Until then start()
    // waits for it.
    void chooseFile(const QString& path);
    // The chosen path, as soon as it is accepted.
    const QString& filePath() const { return m_path; }
    bool isReadingFile() const { return m_reading; }
    const std::shared_ptr<const UpdateFile>& file() const { return m_file; }

    // Updates every rig of the list from the first, again if run before.
    void start();
    bool isRunning() const { return m_running; }
    // Stops the update port and sends nothing more.
    void cancel();

signals:
    void rowChanged(int row);
    void fileChanged();
    void runningChanged(bool running);

private:
    void fileRead();
    void next();
    void downloadStarted(quint64 turn);
    void downloadEnded(quint64 turn, const DownloadResult& result);
    void waitedTooLong();
    void rigOffline(RigKey key);
    void setStatus(int row, const QString& status);
    void endRow(int row, const QString& status, bool delivered = false, bool verified = false);
    void endCurrent(const QString& status, bool delivered = false, bool verified = false);
    void finish();
    // A run-log line of the batch, also told to the context's events.
    void say(RigKey rig, const QString& text);
    QString outcomeText(const DownloadResult& result) const;

    UpdateContext m_context;
    Timeouts m_timeouts;
    UpdateServer* m_server;
    QList<UpdateRow> m_rows;
    QString m_path;
    std::shared_ptr<const UpdateFile> m_file;
    bool m_reading = false;
    QFutureWatcher<UpdateFile::Taken>* m_reader = nullptr;
    // The running batch.
    std::shared_ptr<const UpdateFile> m_sending;
    QByteArray m_command;
    bool m_running = false;
    int m_current = -1;
    quint64 m_turn = 0;
    QTimer m_wait;
};
