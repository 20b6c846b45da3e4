/*
 * Checks the day's count of pushes against a real file in a temporary folder. Each test builds a
 * CapFolder, hands its path, manual clock and run log to a DailyCap, and then compares three
 * things: the count in memory, the keys on disk and the lines logged. A restart is played by a
 * second DailyCap on the same path, a new day by moving the clock.
 */
#include "tst_dailycap.h"

#include "base/inifile.h"
#include "base/programfiles.h"
#include "base/runlog.h"
#include "push/dailycap.h"
#include "push/pushtexts.h"
#include "support/manualclock.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The clock is declared before the log, which takes it on construction; members are built in that
// order.
struct CapFolder {
    QString path() const { return dir.filePath(ProgramFiles::PushCount); }
    // Opens the file anew at each call, so a test sees what was saved and not what the DailyCap
    // remembers.
    QString value(const QString& key) const { return IniFile(path()).value(DailyCap::Section, key); }
    int logCount(const QString& text) const
    {
        int n = 0;
        for (const RunLogEntry& e : log.entries())
            n += e.text == text ? 1 : 0;
        return n;
    }
    QString unreadableLine() const
    {
        return PushTexts::CountFileUnreadable + QDir::toNativeSeparators(path());
    }

    QTemporaryDir dir;
    // One second before midnight, so that advance(1) lands on the next day.
    ManualClock clock{QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59))};
    RunLog log{clock};
};

} // namespace

void DailyCapTest::storedCount_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: none
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("unreadable");

    const QByteArray other = "; kept by hand\r\n[other]\r\nkey=value\r\n";
    QTest::newRow("no file") << QByteArray() << 0 << false;
    QTest::newRow("other content only") << other << 0 << false;
    QTest::newRow("today's count") << other + "[day]\r\ndate=2026-12-16\r\ncount=7\r\nnote=mine\r\n"
                                   << 7 << false;
    // An older date is a normal new day: the count starts at 0 and nothing is logged.
    QTest::newRow("yesterday's count") << other + "[day]\r\ndate=2026-12-15\r\ncount=7\r\n" << 0 << false;
    // From here on the section is damaged: it counts as 0, and one line in the log names the file.
    QTest::newRow("count not a number") << other + "[day]\r\ndate=2026-12-16\r\ncount=seven\r\n" << 0 << true;
    QTest::newRow("count negative") << other + "[day]\r\ndate=2026-12-16\r\ncount=-3\r\n" << 0 << true;
    QTest::newRow("date unreadable") << other + "[day]\r\ndate=16.12.2026\r\ncount=7\r\n" << 0 << true;
    QTest::newRow("count without date") << other + "[day]\r\ncount=7\r\n" << 0 << true;
    QTest::newRow("control bytes") << other + "[day]\r\ndate=\x01\x7f\r\ncount=\xff\xfe\r\n" << 0 << true;
}

void DailyCapTest::storedCount()
{
    QFETCH(QByteArray, file);
    QFETCH(int, count);
    QFETCH(bool, unreadable);

    CapFolder folder;
    if (!file.isEmpty())
        QVERIFY(writeBytes(folder.path(), file));
    DailyCap cap(folder.path(), folder.clock, folder.log);
    QCOMPARE(cap.count(), count);
    cap.add();
    cap.add();
    // Adding goes on from the stored count: 7 becomes 9, and an unusable file gives 2.
    QCOMPARE(cap.count(), count + 2);
    QCOMPARE(folder.logCount(folder.unreadableLine()), unreadable ? 1 : 0);
    QCOMPARE(folder.log.entries().size(), unreadable ? size_t(1) : size_t(0));

    // Only the two keys are written; every other line stays as it was.
    QCOMPARE(folder.value(DailyCap::DateKey), u"2026-12-16"_s);
    QCOMPARE(folder.value(DailyCap::CountKey), QString::number(count + 2));
    const QByteArray saved = readBytes(folder.path());
    // Splitting at \n leaves the \r on each line, so the search also proves that the line ends are
    // kept. Blank pieces, such as the one after the last \n, are skipped.
    for (const QByteArray& line : file.split('\n')) {
        const QByteArray kept = line.trimmed();
        if (!kept.isEmpty() && !kept.startsWith("date=") && !kept.startsWith("count="))
            QVERIFY2(saved.contains(line + '\n'), line.constData());
    }
}

void DailyCapTest::restartAndMidnight()
{
    CapFolder folder;
    {
        // The inner block ends the first DailyCap, so the next one can have its 3 from the file
        // alone.
        DailyCap cap(folder.path(), folder.clock, folder.log);
        for (int i = 0; i < 3; ++i)
            cap.add();
    }
    DailyCap restarted(folder.path(), folder.clock, folder.log);
    QCOMPARE(restarted.count(), 3);
    // raiseTo() does not lower: 2 leaves the 3 alone, while 9 lifts it and is saved at once, as
    // the fresh DailyCap below shows.
    restarted.raiseTo(2);
    QCOMPARE(restarted.count(), 3);
    restarted.raiseTo(9);
    QCOMPARE(restarted.count(), 9);
    QCOMPARE(DailyCap(folder.path(), folder.clock, folder.log).count(), 9);

    folder.clock.advance(1); // midnight
    QCOMPARE(restarted.count(), 0);
    restarted.add();
    QCOMPARE(folder.value(DailyCap::DateKey), u"2026-12-17"_s);
    QCOMPARE(folder.value(DailyCap::CountKey), u"1"_s);
    QVERIFY(folder.log.entries().empty());
}

// A stored date ahead of the clock keeps its count, so setting the clock back does not start a new
// day. The 2 becomes 3 still under the 16th, and the 17th begins at 0.
void DailyCapTest::clockSetBack()
{
    CapFolder folder;
    QVERIFY(writeBytes(folder.path(), "[day]\r\ndate=2026-12-16\r\ncount=2\r\n"));
    folder.clock.set(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    DailyCap cap(folder.path(), folder.clock, folder.log);
    QCOMPARE(cap.count(), 2);
    cap.add();
    QCOMPARE(folder.value(DailyCap::DateKey), u"2026-12-16"_s);
    QCOMPARE(folder.value(DailyCap::CountKey), u"3"_s);
    folder.clock.set(QDateTime(QDate(2026, 12, 16), QTime(23, 0)));
    QCOMPARE(cap.count(), 3);
    folder.clock.set(QDateTime(QDate(2026, 12, 17), QTime(0, 0)));
    QCOMPARE(cap.count(), 0);
}

void DailyCapTest::unsavable()
{
    CapFolder folder;
    // A program folder that is a file: nothing can be saved there, not even by root.
    const QString notAFolder = folder.dir.filePath(u"plain"_s);
    QVERIFY(writeBytes(notAFolder, "x"));
    const QString path = QDir(notAFolder).filePath(ProgramFiles::PushCount);
    DailyCap cap(path, folder.clock, folder.log);
    cap.add();
    cap.add();
    // Counted on in memory; said once.
    QCOMPARE(cap.count(), 2);
    // Both additions fail to save, yet the log gets a single line.
    QCOMPARE(folder.log.entries().size(), size_t(1));
    QCOMPARE(folder.log.entries().front().text, PushTexts::CountFileUnsaved + QDir::toNativeSeparators(path));
}
