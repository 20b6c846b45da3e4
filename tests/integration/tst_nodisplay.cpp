// The monitor started where there is no display: help and argument errors
// still answer, and a window that cannot open says so instead of aborting.
#include "processes.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestNoDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
};

void TestNoDisplay::initTestCase()
{
    // Without the built programs every case would fail on its first wait, not saying why.
    const QString missing = TestProcess::missingPrograms({QStringLiteral("rigmonitor")});
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

void TestNoDisplay::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << u"--link-port"_s << QString();
    QTest::newRow("version") << QStringList{u"--version"_s} << 0 << u"4.6.1.0"_s << QString();
    QTest::newRow("bad port") << QStringList{u"--link-port"_s, u"x"_s} << 2 << QString()
                              << u"矿机连接端口无效"_s;
    QTest::newRow("unknown option") << QStringList{u"--bogus"_s} << 2 << QString() << u"bogus"_s;
#ifdef RIGMON_WITH_GUI
    // A headless-only build runs as --headless does instead.
    QTest::newRow("window without display") << QStringList{} << 2 << QString() << u"--headless"_s;
#endif
}

void TestNoDisplay::answersWithoutDisplay()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        env.remove(name);
    QTemporaryDir dir;
    env.insert(u"RIGMON_INSTANCE_KEY"_s, u"nodisplay-%1"_s.arg(QCoreApplication::applicationPid()));
    TestProcess monitor(u"rigmonitor"_s);
    monitor.start(args + QStringList{u"--data-dir"_s, dir.path()}, env);
    QVERIFY(monitor.process().waitForFinished(10000));
    QCOMPARE(monitor.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(monitor.process().exitCode(), exitCode);
    QCoreApplication::processEvents();
    if (!out.isEmpty())
        QTRY_VERIFY2(monitor.hasOut(out), qPrintable(monitor.out().join(u'\n')));
    if (!err.isEmpty())
        QTRY_VERIFY2(monitor.hasErr(err), qPrintable(monitor.err().join(u'\n')));
}

QTEST_GUILESS_MAIN(TestNoDisplay)
#include "tst_nodisplay.moc"
