#include "tst_base.h"

#include "base/basetexts.h"
#include "base/clock.h"
#include "base/cp936.h"
#include "base/logfile.h"
#include "base/printabletext.h"
#include "base/programfiles.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "support/manualclock.h"
#include "support/testfiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

const QDateTime Noon(QDate(2026, 3, 7), QTime(12, 5, 9));

QList<QString> fileLines(const QString& path)
{
    QList<QString> lines;
    const QByteArray bytes = readBytes(path);
    for (const QByteArray& line : bytes.split('\n')) {
        if (!line.isEmpty())
            lines.append(Cp936::decode(line.endsWith('\r') ? line.chopped(1) : line));
    }
    return lines;
}

QStringList texts(const std::deque<RunLogEntry>& entries)
{
    QStringList list;
    for (const RunLogEntry& entry : entries)
        list.append(entry.text);
    return list;
}

} // namespace

void TestBase::logLineFormat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << u"监控服务启动成功！"_s << u"监控服务启动成功！"_s;
    QTest::newRow("leading break") << u"\r\n上线"_s << u"上线"_s;
    QTest::newRow("inner breaks") << u"矿工：a\r\n与监控器断开连接\nb\rc"_s
                                  << u"矿工：a / 与监控器断开连接 / b / c"_s;
    QTest::newRow("run of breaks") << u"a\r\n\r\n\nb"_s << u"a / b"_s;
    QTest::newRow("trailing break") << u"a\r\n"_s << u"a"_s;
    QTest::newRow("only breaks") << u"\r\n"_s << QString();
    QTest::newRow("horizontal bar and tab") << u"岚迈―矿工\t监视器"_s << u"岚迈―矿工^I监视器"_s;
}

void TestBase::logLineFormat()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    const QByteArray line = LogFile::formatLine(Noon, text);
    QCOMPARE(line, Cp936::encode(u"2026-03-07 12:05:09\t"_s + written + u"\r\n"_s));
}

void TestBase::logFileRotates()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(ProgramFiles::Log);
    const qint64 lineBytes = LogFile::formatLine(Noon, u"条目 00"_s).size();
    LogFile log(path, lineBytes * 3, 1);
    for (int i = 0; i < 8; ++i)
        QVERIFY(log.append(Noon, u"条目 %1"_s.arg(i, 2, 10, QLatin1Char('0'))));

    // Three entries fit: 0-2 went to .1 and were replaced by 3-5 there.
    const QString line = u"2026-03-07 12:05:09\t条目 %1"_s;
    QCOMPARE(fileLines(path + u".1"_s),
             (QList<QString>{line.arg(u"03"_s), line.arg(u"04"_s), line.arg(u"05"_s)}));
    QCOMPARE(fileLines(path), (QList<QString>{line.arg(u"06"_s), line.arg(u"07"_s)}));
    QVERIFY(!log.failed());

    // A new LogFile continues the existing file rather than starting afresh.
    LogFile reopened(path, lineBytes * 3, 1);
    QVERIFY(reopened.append(Noon, u"条目 08"_s));
    QCOMPARE(fileLines(path).size(), 3);
    QVERIFY(reopened.append(Noon, u"条目 09"_s));
    QCOMPARE(fileLines(path), QList<QString>{line.arg(u"09"_s)});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // The operator deletes the log while the monitor runs: a new one starts.
    QVERIFY(QFile::remove(path));
    QVERIFY(reopened.append(Noon, u"条目 10"_s));
    QCOMPARE(fileLines(path), QList<QString>{line.arg(u"10"_s)});
}

void TestBase::logFileKeepsOldFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(ProgramFiles::Log);
    const qint64 lineBytes = LogFile::formatLine(Noon, u"条目 00"_s).size();
    // Two entries a file, the file and five old ones: the newest twelve entries.
    LogFile log(path, lineBytes * 2, 5);
    for (int i = 0; i < 20; ++i)
        QVERIFY(log.append(Noon, u"条目 %1"_s.arg(i, 2, 10, QLatin1Char('0'))));
    const QString line = u"2026-03-07 12:05:09\t条目 %1"_s;
    QCOMPARE(fileLines(path), (QList<QString>{line.arg(u"18"_s), line.arg(u"19"_s)}));
    QCOMPARE(fileLines(path + u".1"_s), (QList<QString>{line.arg(u"16"_s), line.arg(u"17"_s)}));
    QCOMPARE(fileLines(path + u".5"_s), (QList<QString>{line.arg(u"08"_s), line.arg(u"09"_s)}));
    QVERIFY(!QFile::exists(path + u".6"_s));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 6);

    // The settings name the size in MiB and the number of old files.
    Settings settings(dir.filePath(ProgramFiles::Config), dir.filePath(ProgramFiles::Install));
    QCOMPARE(LogFile::limits(settings).maxBytes, qint64(10) << 20);
    QCOMPARE(LogFile::limits(settings).keep, 5);
    QVERIFY(settings.setValue(SettingKeys::LogFileMiB, u"2"_s));
    QVERIFY(settings.setValue(SettingKeys::LogFileKeep, u"9"_s));
    QCOMPARE(LogFile::limits(settings).maxBytes, qint64(2) << 20);
    QCOMPARE(LogFile::limits(settings).keep, 9);
    QVERIFY(settings.setValue(SettingKeys::LogFileKeep, u"0"_s));
    QCOMPARE(LogFile::limits(settings).keep, 5);
}

void TestBase::logFileFailureReportedOnce()
{
    QTemporaryDir dir;
    // The log's folder is a file for now: nothing can be written.
    const QString folder = dir.filePath(u"data"_s);
    QVERIFY(writeBytes(folder, "not a folder"));
    const QString path = folder + u"/"_s + ProgramFiles::Log;
    ManualClock clock;
    LogFile file(path);
    RunLog log(clock);
    log.setLogFile(&file);

    const QString failure = BaseTexts::LogFileUnwritable + QDir::toNativeSeparators(path);
    log.add(u"监控服务启动成功！"_s);
    log.note(u"a note"_s);
    log.add(u"上线"_s);
    QVERIFY(file.failed());
    QCOMPARE(texts(log.entries()), (QStringList{u"监控服务启动成功！"_s, failure, u"上线"_s}));

    // Once the folder is there, entries go to the file again, and the run
    // log says so once.
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().mkpath(folder));
    clock.advance(5);
    log.add(u"断开连接"_s);
    QVERIFY(!file.failed());
    const QString back = BaseTexts::LogFileWritableAgain + QDir::toNativeSeparators(path);
    QCOMPARE(texts(log.entries()).mid(3), (QStringList{u"断开连接"_s, back}));
    const QString stamp = clock.now().toString(u"yyyy-MM-dd hh:mm:ss"_s) + u'\t';
    QCOMPARE(fileLines(path), (QList<QString>{stamp + u"断开连接"_s, stamp + back}));

    // A new failure is reported again, once.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(writeBytes(folder, "not a folder"));
    log.add(u"x"_s);
    log.add(u"y"_s);
    QCOMPARE(texts(log.entries()).mid(5), (QStringList{u"x"_s, failure, u"y"_s}));
}

void TestBase::runLogCap()
{
    ManualClock clock;
    RunLog log(clock);
    QSignalSpy dropped(&log, &RunLog::entriesDropped);
    // A view that mirrors the entries by their signals alone stays in step.
    qsizetype mirrored = 0;
    bool inStep = true;
    connect(&log, &RunLog::entriesDropped, this, [&](int count) { mirrored -= count; });
    connect(&log, &RunLog::entryAdded, this, [&](const RunLogEntry& entry) {
        ++mirrored;
        inStep =
            inStep && mirrored == qsizetype(log.entries().size()) && log.entries().back().text == entry.text;
    });

    const int extra = 3;
    for (int i = 0; i < RunLog::MaxEntries + extra; ++i)
        log.add(QString::number(i));
    QVERIFY(inStep);
    QCOMPARE(int(log.entries().size()), RunLog::MaxEntries);
    QCOMPARE(log.entries().front().text, QString::number(extra));
    QCOMPARE(log.entries().back().text, QString::number(RunLog::MaxEntries + extra - 1));
    int droppedTotal = 0;
    for (const QList<QVariant>& args : dropped)
        droppedTotal += args.at(0).toInt();
    QCOMPARE(droppedTotal, extra);
}

void TestBase::runLogNoteGoesToFileOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(ProgramFiles::Log);
    ManualClock clock(QDateTime(QDate(2026, 5, 1), QTime(23, 59, 58)));
    LogFile file(path);
    RunLog log(clock);
    log.setLogFile(&file);
    log.add(u"\r\n上线"_s);
    clock.advance(3);
    log.note(u"line 1\nline 2"_s);

    QCOMPARE(texts(log.entries()), QStringList{u"\r\n上线"_s}); // shown as given
    QCOMPARE(log.entries().front().time, QDateTime(QDate(2026, 5, 1), QTime(23, 59, 58)));
    QCOMPARE(fileLines(path),
             (QList<QString>{u"2026-05-01 23:59:58\t上线"_s, u"2026-05-02 00:00:01\tline 1 / line 2"_s}));
}

void TestBase::systemClockTellsLocalTime()
{
    // The run log stamps entries with this clock: it must read as the local
    // wall time the operator's other clocks show, in any time zone.
    for (const QByteArray zone : {"UTC", "Asia/Shanghai", "America/New_York"}) {
        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        SystemClock clock;
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime now = clock.now();
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY2(before <= now && now <= after, zone.constData());
        QCOMPARE(now.offsetFromUtc(), after.offsetFromUtc());
        QVERIFY(qAbs(now.time().msecsSinceStartOfDay() - after.time().msecsSinceStartOfDay()) < 5000 ||
                now.date() != after.date());
        if (previous.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", previous);
        tzset();
    }
}

void TestBase::printableLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // Line breaks as the log file writes them (see logLineFormat), Unicode's too.
    QTest::newRow("Unicode separators") << u"a\u2028b\u2029\u0085c"_s << u"a / b / c"_s;
    QTest::newRow("blanks kept") << u" a  b "_s << u" a  b "_s;
    // A rig's name must not erase the operator's terminal line or forge a
    // log entry with a tab and a time of its own.
    QTest::newRow("escape sequence") << u"rig\x1b[2K\x1b[1A上线"_s << u"rig^[[2K^[[1A上线"_s;
    QTest::newRow("tab and a forged time")
        << u"rig\t2026-01-01 00:00:00\t上线"_s << u"rig^I2026-01-01 00:00:00^I上线"_s;
    QTest::newRow("bell, NUL, DEL") << QString(u"a\u0007b"_s + QChar(u'\0') + u"c\u007f"_s) << u"a^Gb^@c^?"_s;
    QTest::newRow("C1 control") << u"a\u009bb"_s << u"a<U+009B>b"_s;
    QTest::newRow("Chinese and symbols kept") << u"矿工：rig-1 ℃ ―"_s << u"矿工：rig-1 ℃ ―"_s;
}

void TestBase::printableLine()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(::printableLine(text), shown);
    // The log file's line is the same, one line of CP936.
    const QByteArray line = LogFile::formatLine(QDateTime(QDate(2026, 1, 1), QTime(8, 0)), text);
    QCOMPARE(line.count('\t'), 1);
    QCOMPARE(line.count('\n'), 1);
    QVERIFY(!line.contains('\x1b'));
}
