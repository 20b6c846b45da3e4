// The files the monitor writes, when the disk is full and when the program
// is killed in the middle of a save.
#include "alarms/alarmtexts.h"
#include "alarms/popupandsound.h"
#include "base/atomicfile.h"
#include "base/basetexts.h"
#include "base/cp936.h"
#include "base/inifile.h"
#include "base/programfiles.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "console/autostart.h"
#include "profit/gpumodeldata.h"
#include "push/dailycap.h"
#include "push/pushtexts.h"
#include "support/manualclock.h"
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A folder on which nothing more fits. As root: a 64 KiB tmpfs filled to
// the brim, a real full disk. Elsewhere (no right to mount): the process's
// file size limit, under which every write past the first byte fails the
// same way (EFBIG instead of ENOSPC).
class FullFolder {
public:
    // The folder to fill is a subfolder of the temporary one, since a mount needs an existing
    // directory to sit on. If the mount fails, m_mounted stays false and the same path is used as
    // a plain folder under the size limit.
    FullFolder()
    {
        m_path = m_dir.filePath(u"disk"_s);
        QDir().mkpath(m_path);
        const QByteArray where = QFile::encodeName(m_path);
        m_mounted =
            ::geteuid() == 0 && ::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k,mode=0755") == 0;
    }
    ~FullFolder()
    {
        // Room comes back first, so a test that returns early from a failed QVERIFY doesn't leave
        // the process under the size limit. The unmount has to happen here in the body: m_dir
        // deletes its tree afterwards, when the members are destroyed, and couldn't remove a
        // folder that is still a mount point.
        makeRoom();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const { return QDir(m_path).filePath(name); }
    bool isRealDisk() const { return m_mounted; }
    // The words a failed save uses for this kind of full.
    QString fullReason() const { return m_mounted ? BaseTexts::DiskFull : BaseTexts::FileTooLargeForDisk; }

    void fill()
    {
        if (m_mounted) {
            QFile filler(filePath(Filler));
            // Unbuffered, so that a write the disk refuses shows at once in the return value and
            // ends the loop below, instead of sitting in QFile's buffer.
            if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                return;
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {
            }
            return;
        }
        // The default action of SIGXFSZ ends the process. Ignored, an oversized write returns
        // EFBIG and the code under test can report it.
        m_oldXfsz = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_oldLimit);
        rlimit limit = m_oldLimit;
        // Lowers the soft limit and leaves the hard one as it was, because an unprivileged process
        // may raise its soft limit again up to the hard one.
        limit.rlim_cur = 1;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        m_limited = true;
    }
    void makeRoom()
    {
        // May be called repeatedly, and the destructor calls it once more after the test did.
        // m_limited guards the second branch: before fill() has run, m_oldLimit is all zero, and
        // restoring that would forbid file writes altogether.
        if (m_mounted) {
            QFile::remove(filePath(Filler));
        } else if (m_limited) {
            ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
            std::signal(SIGXFSZ, m_oldXfsz);
            m_limited = false;
        }
    }
    // Every file in the folder but the filler: a leftover copy shows here.
    QStringList files() const
    {
        // Hidden files are listed too, so a leftover copy whose name starts with a dot is also
        // seen.
        QStringList names = QDir(m_path).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        names.removeAll(Filler);
        return names;
    }

    static inline const QString Filler = u"filler"_s;

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
    bool m_limited = false;
    rlimit m_oldLimit{};
    void (*m_oldXfsz)(int) = SIG_DFL;
};

// Counts entries that contain the text rather than equal it, so details around the message don't
// matter. Callers compare with 1, which catches both a silent failure and a repeated one.
int entriesWith(const RunLog& log, const QString& text)
{
    int n = 0;
    for (const RunLogEntry& entry : log.entries())
        n += entry.text.contains(text) ? 1 : 0;
    return n;
}

enum class Written { Config, PushCount, AutostartEntry, GpuModelData, AlarmSound };

} // namespace

// Lets the enum travel through QVariant, which addColumn and QFETCH rely on. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Written)

class TestStorage : public QObject {
    Q_OBJECT
private slots:
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void killDuringGroupSave();
};

// Qt Test pairs this with the test of the same name without "_data" and runs that test once per
// row, with a fresh FullFolder, clock and log.
void TestStorage::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<Written>("file");
    QTest::newRow("config.ini") << Written::Config;
    QTest::newRow("lanmai.ini") << Written::PushCount;
    QTest::newRow("autostart entry") << Written::AutostartEntry;
    QTest::newRow("显卡数据.inf") << Written::GpuModelData;
    QTest::newRow("RING.mp3") << Written::AlarmSound;
}

void TestStorage::fullDiskKeepsTheOldFile()
{
    // Every save on a full disk: the old file stays whole (or, for a file
    // written once, no empty one appears), the failure is said once, and
    // no temporary copy is left behind.
    QFETCH(Written, file);
    FullFolder disk;
    if (!disk.isRealDisk())
        qInfo("no tmpfs (not root, or mounting refused): the file size limit stands in for a full disk");
    // Set to the same day as the count file in the PushCount case, so that its 7 counts as
    // today's.
    ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    RunLog log(clock);

    switch (file) {
    case Written::Config: {
        const QString path = disk.filePath(ProgramFiles::Config);
        const QByteArray old = Cp936::encode(u"[Tray]\r\nPassword=x\r\n[WeChat]\r\nphone=13800000000\r\n"_s);
        QVERIFY(writeBytes(path, old));
        Settings settings(path, QString());
        // The spy is attached before the disk fills, so it sees the first failure.
        QSignalSpy failed(&settings, &Settings::saveFailed);
        disk.fill();
        // Two different saves fail here, yet a single saveFailed is expected below: the second
        // failure in a row isn't announced again.
        QVERIFY(!settings.setFlag(SettingKeys::StartWithSystem, true));
        QVERIFY(!settings.setValue(SettingKeys::AlarmTemperature, u"90"_s));
        disk.makeRoom();
        QCOMPARE(readBytes(path), old);
        QCOMPARE(failed.count(), 1);
        const QString message = failed.at(0).at(0).toString();
        QVERIFY2(message.contains(disk.fullReason()) && message.contains(QDir::toNativeSeparators(path)),
                 qPrintable(message));
        // The values hold for this run; with room again, saves work and keep the rest.
        QVERIFY(settings.flag(SettingKeys::StartWithSystem));
        QVERIFY(settings.setValue(SettingKeys::ChatGroup, u"1"_s));
        // A new IniFile reads from the path, so these two lines check what reached the disk and
        // not what settings holds in memory. Password stands for content the save has no business
        // touching.
        QCOMPARE(IniFile(path).value(u"Tray"_s, u"Password"_s), u"x"_s);
        QCOMPARE(IniFile(path).value(u"监控器"_s, u"QQ群"_s), u"1"_s);
        break;
    }
    case Written::PushCount: {
        const QString path = disk.filePath(ProgramFiles::PushCount);
        const QByteArray old = "[day]\r\ndate=2026-03-01\r\ncount=7\r\n";
        QVERIFY(writeBytes(path, old));
        DailyCap cap(path, clock, log);
        QCOMPARE(cap.count(), 7);
        disk.fill();
        // Neither add() can be saved. The count in memory still goes from 7 to 9, the file keeps
        // 7, and the log gets one entry for the two failures.
        cap.add();
        cap.add();
        disk.makeRoom();
        QCOMPARE(readBytes(path), old);
        QCOMPARE(entriesWith(log, PushTexts::CountFileUnsaved), 1);
        QCOMPARE(cap.count(), 9);
        break;
    }
    case Written::AutostartEntry: {
        Autostart autostart(disk.path());
        // The first entry is written while there is room. The second differs in the program path,
        // so a partly replaced file couldn't compare equal to the old bytes.
        QVERIFY(autostart.setEnabled(true, u"/opt/old/rigmonitor"_s));
        const QByteArray old = readBytes(autostart.entryPath());
        QVERIFY(old.contains("/opt/old/rigmonitor"));
        disk.fill();
        QVERIFY(!autostart.setEnabled(true, u"/opt/new/rigmonitor"_s));
        disk.makeRoom();
        QCOMPARE(readBytes(autostart.entryPath()), old);
        break;
    }
    case Written::GpuModelData: {
        // Filled before the first load, when the file doesn't exist yet: load() then tries to
        // write the default content and must report one problem without leaving an empty file.
        disk.fill();
        const GpuModelData::Loaded loaded = GpuModelData::load(disk.path());
        disk.makeRoom();
        QCOMPARE(loaded.problems.size(), 1);
        QVERIFY2(loaded.problems.first().contains(disk.fullReason()), qPrintable(loaded.problems.first()));
        QVERIFY(!QFileInfo::exists(GpuModelData::filePath(disk.path())));
        // With room the next start writes it whole.
        QVERIFY(GpuModelData::load(disk.path()).problems.isEmpty());
        QCOMPARE(readBytes(GpuModelData::filePath(disk.path())), GpuModelData::defaultContent());
        break;
    }
    case Written::AlarmSound: {
        const QString path = disk.filePath(ProgramFiles::AlarmSound);
        // There is no old file to keep in this case. What matters is that the failed write leaves
        // nothing at the path, as an empty file could pass for a finished one.
        disk.fill();
        PopupAndSound::writeDefaultSound(path, log);
        disk.makeRoom();
        QCOMPARE(entriesWith(log, AlarmTexts::SoundNotWritten), 1);
        QVERIFY(!QFileInfo::exists(path));
        break;
    }
    }
    // The file names that may remain at the end. GpuModelData has one because its second load
    // succeeded with room; AlarmSound has none because its write wasn't tried again.
    const QStringList expected = [&] {
        switch (file) {
        case Written::Config:
            return QStringList{ProgramFiles::Config};
        case Written::PushCount:
            return QStringList{ProgramFiles::PushCount};
        case Written::AutostartEntry:
            return QStringList{QFileInfo(Autostart(disk.path()).entryPath()).fileName()};
        case Written::GpuModelData:
            return QStringList{QFileInfo(GpuModelData::filePath(disk.path())).fileName()};
        case Written::AlarmSound:
            return QStringList{};
        }
        return QStringList{};
    }();
    // Compares the whole listing, so a temporary copy under whatever name fails the test.
    QCOMPARE(disk.files(), expected);
}

void TestStorage::killDuringGroupSave()
{
    // A window's 保存 killed at any moment: the group in config.ini is all
    // old or all new, never half of each, and the rest of the file stays.
    QTemporaryDir dir;
    const QString config = dir.filePath(ProgramFiles::Config);
    // The same eleven keys that the writer program saves. They have to match: a key the writer
    // doesn't save would stay at "A" and make the group look mixed after a save of "B".
    const QList<SettingKey> keys{
        SettingKeys::AlarmTaskbarOnly,  SettingKeys::AlarmOnline,    SettingKeys::AlarmOffline,
        SettingKeys::AlarmTemperature,  SettingKeys::AlarmHashrateH, SettingKeys::AlarmHashrateMh,
        SettingKeys::AlarmSoundOn,      SettingKeys::AlarmSoundFile, SettingKeys::AlarmPopupOn,
        SettingKeys::AlarmPopupSeconds, SettingKeys::AlarmPopupOnTop};
    // Begins with the group at "A", while the writer's first round saves "B". The Tray section
    // lies outside the group and shows whether the rest of the file survives.
    QByteArray start = "[Tray]\r\nPassword=x\r\n";
    start += Cp936::encode(u"[告警设置]\r\n"_s);
    for (const SettingKey& key : keys)
        start += Cp936::encode(key.key + u"=A\r\n"_s);
    QVERIFY(writeBytes(config, start));

    const QString writer = QDir(QCoreApplication::applicationDirPath()).filePath(u"rigmon-groupwriter"_s);
    QVERIFY2(QFileInfo(writer).isExecutable(), qPrintable(writer + u" is not built"_s));
    constexpr int Kills = 50;
    int mixed = 0;
    QString firstMixed;
    // The file isn't reset between rounds, so a round starts from whatever the previous kill left
    // behind.
    for (int i = 0; i < Kills; ++i) {
        QProcess process;
        process.start(writer, {config});
        QVERIFY(process.waitForStarted(5000));
        // Waits for the writer's "ready", printed after its first save. From then on it saves
        // without a pause, so the kill can land inside a save and not in program start-up.
        QVERIFY(process.waitForReadyRead(10000));
        // A random wait of 0 to 29999 microseconds spreads the kills over different points of a
        // save.
        QThread::usleep(QRandomGenerator::global()->bounded(30000));
        // On Unix this is SIGKILL, which can't be caught, so the writer gets no chance to finish
        // or tidy up. Waiting for its end makes sure the file no longer changes while it is read.
        process.kill();
        QVERIFY(process.waitForFinished(5000));

        const IniFile ini(config);
        QCOMPARE(ini.value(u"Tray"_s, u"Password"_s), u"x"_s);
        // A set folds equal values together: eleven times "B" gives one element, while four "A"
        // and seven "B" give two and count as mixed. A single value that is neither "A" nor "B",
        // as when the keys read back empty, counts as mixed too.
        QSet<QString> values;
        for (const SettingKey& key : keys)
            values.insert(ini.value(key.section, key.key));
        if (values.size() != 1 || !(values.contains(u"A"_s) || values.contains(u"B"_s))) {
            ++mixed;
            if (firstMixed.isEmpty())
                firstMixed = QStringList(values.cbegin(), values.cend()).join(u',');
        }
        AtomicFile::removeStaleCopies(config);
    }
    // Checked after the loop, so the message can tell how many of the 50 kills went wrong, with
    // the values of the first.
    QVERIFY2(mixed == 0,
             qPrintable(u"%1 of %2 kills left the group mixed (%3)"_s.arg(mixed).arg(Kills).arg(firstMixed)));
}

QTEST_MAIN(TestStorage)
#include "tst_storage.moc"
