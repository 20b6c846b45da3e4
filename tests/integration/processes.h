#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A real program started for a test: its output is gathered line by line so
// the test can wait for what a person would read.
class TestProcess : public QObject {
    Q_OBJECT
public:
    explicit TestProcess(const QString& program, QObject* parent = nullptr);
    ~TestProcess() override;

    void start(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    QProcess& process() { return m_process; }

    const QStringList& out() const { return m_out; }
    const QStringList& err() const { return m_err; }
    // Lines of stdout containing text.
    int countOut(const QString& text) const;
    bool hasOut(const QString& text) const { return countOut(text) > 0; }
    bool hasErr(const QString& text) const;

    // Ends the process (SIGKILL for kill(), SIGTERM for terminate()) and waits.
    void kill();
    void terminate();

    // The folder of the built programs (RIGMON_BIN_DIR, set by CTest).
    static QString binDir();
    // Empty when every program can be started from binDir(); else what is
    // missing and how to set it, for the test's initTestCase to fail with.
    static QString missingPrograms(const QStringList& programs);

private:
    void readLines(QProcess::ProcessChannel channel, QByteArray& pending, QStringList& lines);

    QString m_program;
    QProcess m_process;
    QByteArray m_outPending, m_errPending;
    QStringList m_out, m_err;
};
