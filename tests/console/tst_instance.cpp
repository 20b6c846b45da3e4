#include "tst_console.h"

#include "console/singleinstance.h"
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Keys of their own, so the cases do not meet each other or another suite.
QString testKey(const char* name)
{
    return SingleInstance::defaultKey() + u'-' + QLatin1String(name);
}

} // namespace

void TestConsole::singleInstance()
{
    auto first = std::make_unique<SingleInstance>(testKey("main"));
    QVERIFY(first->tryAcquire());
    QVERIFY(first->isPrimary());

    SingleInstance second(testKey("main"));
    QVERIFY(!second.tryAcquire());
    QVERIFY(!second.isPrimary());
    SingleInstance other(testKey("other"));
    QVERIFY(other.tryAcquire());

    // The second start asks the first to come to the front.
    QSignalSpy activation(first.get(), &SingleInstance::activationRequested);
    QSignalSpy finished(&second, &SingleInstance::notifyFinished);
    QSignalSpy otherActivation(&other, &SingleInstance::activationRequested);
    second.notifyRunning();
    QVERIFY(activation.wait(5000));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(activation.count(), 1);
    QCOMPARE(otherActivation.count(), 0);

    // When the first ends, the next start runs.
    first.reset();
    QVERIFY(second.tryAcquire());
}

void TestConsole::staleLockDoesNotBlock()
{
    // A crashed instance leaves its lock file behind, naming a process that
    // no longer runs.
    QProcess gone;
    gone.start(u"true"_s, {});
    QVERIFY(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    QVERIFY(gone.waitForFinished());

    SingleInstance instance(testKey("stale"));
    const QByteArray lock = QByteArray::number(deadPid) + '\n' +
                            QCoreApplication::applicationName().toUtf8() + '\n' +
                            QSysInfo::machineHostName().toUtf8() + '\n';
    QFile::remove(instance.lockFilePath());
    QVERIFY(writeBytes(instance.lockFilePath(), lock));
    QVERIFY(instance.tryAcquire());
    QVERIFY(readBytes(instance.lockFilePath())
                .startsWith(QByteArray::number(QCoreApplication::applicationPid())));
}

void TestConsole::notifyWithoutRunningInstance()
{
    SingleInstance lonely(testKey("lonely"));
    QSignalSpy finished(&lonely, &SingleInstance::notifyFinished);
    lonely.notifyRunning();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
}
