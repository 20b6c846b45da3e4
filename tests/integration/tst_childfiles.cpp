// The programs the monitor starts (here the demo rigs of --demo) hold none of
// the monitor's sockets and files: a port the service closed must be free for
// its next start, whatever the children do.
#include "processes.h"
#include "support/openfiles.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

class TestChildFiles : public QObject {
    Q_OBJECT
private slots:
    void demoRigsInheritNothing();
};

void TestChildFiles::demoRigsInheritNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"RIGMON_INSTANCE_KEY"_s, u"childfiles-%1"_s.arg(QCoreApplication::applicationPid()));

    TestProcess monitor(u"rigmonitor"_s);
    monitor.start({u"--headless"_s, u"--start"_s, u"--data-dir"_s, dir.path(), u"--link-port"_s, u"0"_s,
                   u"--metrics-port"_s, u"0"_s, u"--demo"_s, u"2"_s},
                  env);
    QTRY_COMPARE_WITH_TIMEOUT(monitor.countOut(u"上线"_s), 2, 30000); // lines follow one report interval

    const qint64 monitorPid = monitor.process().processId();
    const QList<qint64> agents = OpenFiles::children(monitorPid, u"rigagent"_s);
    QCOMPARE(agents.size(), 1);
    const QSet<QString> ours = OpenFiles::targets(monitorPid);
    // The monitor's listening sockets are among them.
    QVERIFY(
        std::any_of(ours.cbegin(), ours.cend(), [](const QString& t) { return t.startsWith(u"socket:"); }));
    QSet<QString> shared = OpenFiles::targets(agents.first()) & ours;
    // Kernel objects without a file of their own all read alike ("anon_inode:[eventpoll]").
    // The standard streams (pipes to this test, /dev/null) are meant to be shared.
    shared.removeIf([](const QString& target) {
        return target.startsWith(u"anon_inode:") || target.startsWith(u"pipe:") ||
               target.startsWith(u"/dev/");
    });
    QVERIFY2(shared.isEmpty(), qPrintable(QStringList(shared.values()).join(u", ")));
}

QTEST_GUILESS_MAIN(TestChildFiles)
#include "tst_childfiles.moc"
