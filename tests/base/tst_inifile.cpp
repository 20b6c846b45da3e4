/*
 * Tests how IniFile reads and saves a settings file, using real files in temporary folders. Most
 * tests write exact bytes, open an IniFile on them, set a key and compare the whole file, so a
 * change to any other line shows up. The unwritable cases go from iniUnwritable through
 * passesAsOrdinaryUser to checkUnwritable, because permissions mean nothing to root. Two tests
 * also cover the neighbours of the file: the permissions of the log and the removal of stale
 * temporary copies. The tests share no state, since each works in a folder of its own.
 */
#include "tst_base.h"

#include "base/atomicfile.h"
#include "base/cp936.h"
#include "base/inifile.h"
#include "base/logfile.h"
#include "support/testfiles.h"

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Gives the CP936 bytes a saved file is expected to hold, so that they can be written as readable
// text. ASCII, line ends included, comes out unchanged.
QByteArray gb(const QString& text)
{
    return Cp936::encode(text);
}

// Ends each line with CR LF, the last one too. The lines are raw bytes and may hold a NUL.
QByteArray crlfLines(const QList<QByteArray>& lines)
{
    QByteArray data;
    for (const QByteArray& line : lines)
        data += line + "\r\n";
    return data;
}

} // namespace

void TestBase::iniRead_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    // Kept apart from the value, because a missing key and a key with nothing after its = both
    // read as an empty string; only contains() tells them apart.
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");

    const QByteArray monitor = gb(u"[监控器]\n开机启动=真\n"_s);
    QTest::newRow("plain") << monitor << u"监控器"_s << u"开机启动"_s << true << u"真"_s;
    QTest::newRow("missing key") << monitor << u"监控器"_s << u"无盘兼容"_s << false << QString();
    QTest::newRow("missing section") << monitor << u"Tray"_s << u"开机启动"_s << false << QString();
    QTest::newRow("empty file") << QByteArray() << u"监控器"_s << u"开机启动"_s << false << QString();
    QTest::newRow("names ignore case")
        << QByteArray("[tray]\r\npassword=x\r\n") << u"TRAY"_s << u"Password"_s << true << u"x"_s;
    // Blanks and tabs go around the section name inside its brackets, around the key and around
    // the value.
    QTest::newRow("blanks trimmed") << gb(u"  [ 监控器 ]  \r\n\t开机启动 =  真 \t\r\n"_s) << u"监控器"_s
                                    << u"开机启动"_s << true << u"真"_s;
    // U+3000 counts as a space for QString::trimmed(), so trimming has to be narrower than that to
    // keep it.
    QTest::newRow("ideographic space kept")
        << gb(u"[a]\nk=\u3000值\u3000\n"_s) << u"a"_s << u"k"_s << true << u"\u3000值\u3000"_s;
    // Only the pair of quotes goes; the blanks inside stay, which is how a value can begin or end
    // with one.
    QTest::newRow("quotes removed") << QByteArray("[a]\nk=\" x \"\n") << u"a"_s << u"k"_s << true << u" x "_s;
    QTest::newRow("lone quote kept") << QByteArray("[a]\nk=\"x\n") << u"a"_s << u"k"_s << true << u"\"x"_s;
    QTest::newRow("empty value") << QByteArray("[a]\nk=\n") << u"a"_s << u"k"_s << true << QString();
    // The line is split at its first =, and the later ones belong to the value.
    QTest::newRow("equals in value") << QByteArray("[a]\nurl=http://x/?a=1&b=2\n") << u"a"_s << u"url"_s
                                     << true << u"http://x/?a=1&b=2"_s;
    QTest::newRow("first key wins") << QByteArray("[a]\nk=1\nk=2\n") << u"a"_s << u"k"_s << true << u"1"_s;
    // The search goes on into the second [a] when the first lacks the key: k is 3, and the 2 under
    // [b] does not count.
    QTest::newRow("repeated section")
        << QByteArray("[a]\nx=1\n[b]\nk=2\n[a]\nk=3\n") << u"a"_s << u"k"_s << true << u"3"_s;
    QTest::newRow("key of other section")
        << QByteArray("[a]\n[b]\nk=1\n") << u"a"_s << u"k"_s << false << QString();
    QTest::newRow("key before any section")
        << QByteArray("k=1\n[a]\n") << u"a"_s << u"k"_s << false << QString();
    QTest::newRow("comments are not keys")
        << QByteArray("[a]\n;k=1\n# k=2\n") << u"a"_s << u"k"_s << false << QString();
    // After the mark the text is UTF-8, not CP936, and the mark must not hide the section on the
    // first line.
    QTest::newRow("utf-8 byte order mark") << QByteArray("\xEF\xBB\xBF[监控器]\r\n开机启动=假\r\n")
                                           << u"监控器"_s << u"开机启动"_s << true << u"假"_s;
    QTest::newRow("no line end at the end")
        << gb(u"[a]\r\nk=岚迈"_s) << u"a"_s << u"k"_s << true << u"岚迈"_s;
    QTest::newRow("CR-only line ends") << QByteArray("[a]\rx=1\rk=2\r") << u"a"_s << u"k"_s << true << u"2"_s;
    // A lone CR ends a line even where the others end in CR LF; otherwise x would swallow k=2.
    QTest::newRow("lone CR among CR LF")
        << QByteArray("[a]\r\nx=1\rk=2\r\n[b]\r\n") << u"a"_s << u"k"_s << true << u"2"_s;
    // The CR ends an empty line of its own, which does no harm to the key after it.
    QTest::newRow("LF CR is two line ends")
        << QByteArray("[a]\n\rk=3\n") << u"a"_s << u"k"_s << true << u"3"_s;
}

void TestBase::iniRead()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, present);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.ini"_s);
    QVERIFY(writeBytes(path, file));
    const IniFile ini(path);
    QCOMPARE(ini.contains(section, key), present);
    QCOMPARE(ini.value(section, key), value);
    QCOMPARE(readBytes(path), file); // reading never writes
}

void TestBase::iniWriteRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");
    const auto same = [](const char* name, const QString& value) {
        QTest::newRow(name) << value << value;
    };
    same("chinese", u"岚迈矿工监视器"_s);
    // The bar is U+2015 and must come back as itself, not as the similar dash U+2014.
    same("horizontal bar", u"岚迈―矿工矿机监视器v4.6.1.0"_s);
    same("full-width punctuation", u"（测试）：“值”，完成！"_s);
    // Reading trims blanks and removes a pair of quotes, so a save has to protect both for this
    // row and the next to come back whole.
    same("blanks at the ends", u"  两端有空格 "_s);
    same("quoted", u"\"引号\""_s);
    same("empty", QString());
    // CR and LF each become one blank, so every CR LF leaves two and the value stays on its own
    // line.
    QTest::newRow("line breaks cannot add keys")
        << u"x\r\n[Tray]\r\nPassword=1"_s << u"x  [Tray]  Password=1"_s;
    // The character takes two UTF-16 units but is replaced by a single question mark.
    QTest::newRow("missing characters") << u"a😀b"_s << u"a?b"_s;
}

void TestBase::iniWriteRoundTrip()
{
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.ini"_s);
    IniFile ini(path);
    QVERIFY(ini.setValue(u"监控器"_s, u"值"_s, value));
    // The object that wrote must already give what the disk holds, not the value it was handed:
    // "a?b" for the row with the missing character.
    QCOMPARE(ini.value(u"监控器"_s, u"值"_s), readBack);

    const IniFile reread(path);
    QCOMPARE(reread.value(u"监控器"_s, u"值"_s), readBack);
    // Fails if the line breaks in a value got through and started a section of their own.
    QVERIFY(!reread.contains(u"Tray"_s, u"Password"_s));

    const QByteArray bytes = readBytes(path);
    QVERIFY(bytes.contains(gb(u"[监控器]\r\n"_s)));
    // Equal counts mean that no LF stands without its CR. The two lines are the section and its
    // key.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QCOMPARE(bytes.count('\n'), 2);
}

void TestBase::iniKeepsEveryOtherLine()
{
    // LF-only, as an editor may leave it: comments, blank lines, unknown
    // sections and keys, odd spacing and case. A save changes only the lines
    // it writes.
    const QList<QByteArray> original{
        "; 岚迈 settings",
        "",
        gb(u"[监控器]"_s),
        "# a comment",
        gb(u"开机启动 = 假"_s),
        "unknown=keep me",
        "",
        "; before Tray",
        "[Tray]",
        "Password = $argon2id$v=19$x",
        "[Unknown Section]",
        "A=1",
        "   ",
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.ini"_s);
    // The first comment line holds UTF-8 bytes among CP936 lines, so a save that decoded and
    // encoded the whole file again could alter it.
    QVERIFY(writeBytes(path, original.join('\n') + '\n'));

    IniFile ini(path);
    QVERIFY(ini.setValue(u"监控器"_s, u"开机启动"_s, u"真"_s));     // existing key, as it stands
    QVERIFY(ini.setValue(u"监控器"_s, u"无盘兼容"_s, u"真"_s));     // new key, after the section's last key
    QVERIFY(ini.setValue(u"告警设置"_s, u"弹窗总在前"_s, u"真"_s)); // new section, at the end

    QList<QByteArray> expected = original;
    // The rewritten line loses the blanks around its =.
    expected[4] = gb(u"开机启动=真"_s);
    // Index 6 is right after "unknown=keep me", so the blank line and the comment before [Tray]
    // stay with [Tray].
    expected.insert(6, gb(u"无盘兼容=真"_s));
    expected << gb(u"[告警设置]"_s) << gb(u"弹窗总在前=真"_s);
    // Its own line ends stay, and the lines added take the same.
    QCOMPARE(readBytes(path), expected.join('\n') + '\n');
    // Hidden files are listed as well, so a temporary copy left behind would be seen.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"config.ini"_s});
}

void TestBase::iniMissingFileCreatedOnFirstWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.ini"_s);
    IniFile ini(path);
    QVERIFY(ini.value(u"监控器"_s, u"开机启动"_s).isEmpty());
    // Neither a read nor a reload may create the file; only the first write does.
    ini.reload();
    QVERIFY(!QFile::exists(path));
    QVERIFY(ini.setValue(u"监控器"_s, u"开机启动"_s, u"假"_s));
    QCOMPARE(readBytes(path), gb(u"[监控器]\r\n开机启动=假\r\n"_s));
    // No temporary file of the atomic save is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"config.ini"_s});
}

void TestBase::iniCorruptFileKeptOnWrite()
{
    QByteArray garbage;
    // Every byte value but LF, which would split the line: 255 bytes, with NUL, a lone CR and half
    // characters among them.
    for (int b = 0; b < 256; ++b) {
        if (b != '\n')
            garbage += static_cast<char>(b);
    }
    // The length is given because the bytes hold a NUL, where a plain C string would end.
    const QList<QByteArray> original{garbage, QByteArray("\x81\xFF\x00[x", 5), gb(u"[监控器]"_s),
                                     QByteArray("k=\xFE\xFF\x80"), garbage.right(100)};
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.ini"_s);
    QVERIFY(writeBytes(path, crlfLines(original)));

    IniFile ini(path);
    // Opening the file must not tidy it up.
    QCOMPARE(readBytes(path), crlfLines(original));
    QVERIFY(ini.setValue(u"监控器"_s, u"开机启动"_s, u"真"_s));
    QList<QByteArray> expected = original;
    // The new key goes in after k=, the section's last key. The line behind it holds only bytes
    // 156 to 255, so it has no = and does not count as a key.
    expected.insert(4, gb(u"开机启动=真"_s));
    QCOMPARE(readBytes(path), crlfLines(expected));
    QCOMPARE(IniFile(path).value(u"监控器"_s, u"开机启动"_s), u"真"_s);
}

void TestBase::iniUnwritable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder of that name") << u"folder"_s;
    QTest::newRow("inside a file") << u"file"_s;
    QTest::newRow("read-only folder") << u"read-only"_s;
    QTest::newRow("unreadable file") << u"unreadable"_s;
}

namespace {

// Runs a check as an ordinary user: permissions do not bind root, and CI runs
// as root. A forked child drops to "nobody", runs the check and reports.
template<typename Check>
bool passesAsOrdinaryUser(Check check)
{
    // Without root the check runs in this process. A failing QVERIFY only returns from the
    // function it stands in, so the result is taken from Qt Test.
    if (::geteuid() != 0) {
        check();
        return !QTest::currentTestFailed();
    }
    // The child has its own copy of the test's state: a failure recorded there reaches the parent
    // only as the exit code.
    const pid_t child = ::fork();
    if (child == 0) {
        const uid_t nobody = 65534;
        // The order matters: once setuid has given up root, the groups can no longer be changed.
        // If a step fails, the child exits with 2 instead of running the check as root.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        // The child then leaves by _exit, which skips the exit handlers and the destructors of
        // what it copied from the parent.
        check();
        ::_exit(QTest::currentTestFailed() ? 1 : 0);
    }
    // Passes only if the fork worked and the child ended normally with 0; a child killed by a
    // signal counts as a failure.
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

void TestBase::iniUnwritable()
{
    QFETCH(QString, kind);
    QVERIFY(passesAsOrdinaryUser([&] { checkUnwritable(kind); }));
}

void TestBase::checkUnwritable(const QString& kind)
{
    // Made inside the check, after any change of user, so it belongs to the user being tested and
    // is removed before the child exits.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u"data"_s);
    QVERIFY(QDir().mkpath(folder));
    QString path = QDir(folder).filePath(u"config.ini"_s);
    const QByteArray content = gb(u"[监控器]\r\n开机启动=真\r\n"_s);
    // Here config.ini is itself a folder; in the next case its parent is a plain file. Neither can
    // be read or written.
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == u"file") {
        QVERIFY(writeBytes(folder + u"/plain"_s, content));
        path = folder + u"/plain/config.ini"_s;
    } else {
        QVERIFY(writeBytes(path, content));
    }
    // The file can still be read, but nothing can be created or replaced beside it.
    if (kind == u"read-only")
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // The folder stays writable, so a save by replacing the file could succeed and lose the
    // content. The write must be refused because the file could not be read.
    if (kind == u"unreadable")
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
    // Runs on the early return of a failed check too, and before the temporary folder's
    // destructor, which needs the permissions back to remove the files.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    });
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    IniFile ini(path);
    // Only the read-only case has a file that can be read; the others start out empty.
    const QString startValue = kind == u"read-only" ? u"真"_s : QString();
    QCOMPARE(ini.value(u"监控器"_s, u"开机启动"_s), startValue);

    // Neither reading nor a write replaces a file that could not be read.
    QVERIFY(!ini.setValue(u"监控器"_s, u"开机启动"_s, u"假"_s));
    // The file has to be made readable again before its bytes can be compared.
    if (kind == u"unreadable") {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(readBytes(path), content);
        return;
    }
    // What is read stays what is on disk, and nothing was left behind.
    QCOMPARE(ini.value(u"监控器"_s, u"开机启动"_s), startValue);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    if (kind == u"read-only")
        QCOMPARE(readBytes(path), content);
}

void TestBase::iniKeepsWritesOfAnotherWriter()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.ini"_s);
    IniFile first(path);
    // Both objects are opened before either writes, so the second knows nothing of the first one's
    // key. Its save must start from what is on disk, or the 85 would be lost.
    IniFile second(path);
    QVERIFY(first.setValue(u"告警设置"_s, u"温度"_s, u"85"_s));
    QVERIFY(second.setValue(u"Tray"_s, u"Password"_s, u"x"_s));
    const IniFile reread(path);
    QCOMPARE(reread.value(u"告警设置"_s, u"温度"_s), u"85"_s);
    QCOMPARE(reread.value(u"Tray"_s, u"Password"_s), u"x"_s);
}

void TestBase::iniNewFilesForTheOwnerOnly()
{
    // config.ini may hold the restore password's one-way form, the log what
    // the operator did: nobody else on the computer reads them.
    QTemporaryDir dir;
    IniFile ini(dir.filePath(u"config.ini"_s));
    QVERIFY(ini.setValue(u"Tray"_s, u"Password"_s, u"x"_s));
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // On Unix Qt also reports the rights of the current user as the User flags; they are masked
    // out so that owner, group and others are compared.
    QCOMPARE(QFile::permissions(ini.path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);
    QVERIFY(ini.setValue(u"Tray"_s, u"Password"_s, u"y"_s)); // a save keeps them
    QCOMPARE(QFile::permissions(ini.path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);

    LogFile log(dir.filePath(u"LanmaiMonitor.log"_s));
    QVERIFY(log.append(QDateTime::currentDateTime(), u"上线"_s));
    QCOMPARE(QFile::permissions(log.path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);
}

void TestBase::iniStaleSavesRemoved()
{
    // A save killed half way leaves its temporary copy; the next start removes
    // such copies of config.ini, and nothing else.
    QTemporaryDir dir;
    const QString config = dir.filePath(u"config.ini"_s);
    QVERIFY(writeBytes(config, "[Tray]\r\nPassword=x\r\n"));
    // A copy is known by the file's own name, a dot and exactly six letters or digits.
    const QStringList stale{u"config.ini.Ab12Cd"_s, u"config.ini.000000"_s};
    // Each name misses that form in one way: three characters, seven characters, a dash among the
    // six, and another file's name.
    const QStringList kept{u"config.ini.bak"_s, u"config.ini.Ab12Cd7"_s, u"config.ini.Ab-2Cd"_s,
                           u"other.ini.Ab12Cd"_s};
    for (const QString& name : stale + kept)
        QVERIFY(writeBytes(dir.filePath(name), "[Tray]\r\n"));

    QCOMPARE(AtomicFile::removeStaleCopies(config), int(stale.size()));
    for (const QString& name : stale)
        QVERIFY2(!QFile::exists(dir.filePath(name)), qPrintable(name));
    for (const QString& name : kept + QStringList{u"config.ini"_s})
        QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
}

void TestBase::iniCrOnlyFileSavedWithoutDuplicates()
{
    // A file a Mac editor saved: a write finds its section and key instead
    // of appending a second section that every later read would ignore.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.ini"_s);
    QVERIFY(writeBytes(path, gb(u"[监控器]\r开机启动=假\r[Tray]\rPassword=x\r"_s)));
    IniFile ini(path);
    QCOMPARE(ini.value(u"Tray"_s, u"Password"_s), u"x"_s);
    QVERIFY(ini.setValue(u"监控器"_s, u"开机启动"_s, u"真"_s));
    // The line is changed in place and the lone CRs stay.
    QCOMPARE(readBytes(path), gb(u"[监控器]\r开机启动=真\r[Tray]\rPassword=x\r"_s));
    QCOMPARE(IniFile(path).value(u"Tray"_s, u"Password"_s), u"x"_s);

    // A last line without its end gets one before a new line follows it.
    QVERIFY(writeBytes(path, "[Tray]\r\nPassword=x"));
    // Without that end the new section would run on as part of the password: "Password=x[监控器]".
    QVERIFY(IniFile(path).setValue(u"监控器"_s, u"开机启动"_s, u"真"_s));
    QCOMPARE(readBytes(path), gb(u"[Tray]\r\nPassword=x\r\n[监控器]\r\n开机启动=真\r\n"_s));
}

void TestBase::iniUtf16FileKeptUtf16()
{
    // Notepad's "Unicode": UTF-16 with its byte order mark, read and saved as such.
    // A second U+FEFF after the mark (a tool that added one more) is text and stays.
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        // Two byte orders with two beginnings each make four files.
        for (const QString& start : {QString(), QString(QChar(0xFEFF)) + u"; note\r\n"_s}) {
            QTemporaryDir dir;
            const QString path = dir.filePath(u"config.ini"_s);
            // A new encoder for each call, since an encoder writes its mark only once. The return
            // type is spelled out so that the bytes are made while the encoder still exists.
            const auto utf16 = [encoding](const QString& text) -> QByteArray {
                return QStringEncoder(encoding, QStringConverter::Flag::WriteBom)(text);
            };
            QVERIFY(writeBytes(path, utf16(start + u"[监控器]\r\n开机启动=假\r\n[Tray]\r\nPassword=x\r\n"_s)));
            IniFile ini(path);
            QCOMPARE(ini.value(u"监控器"_s, u"开机启动"_s), u"假"_s);
            QCOMPARE(ini.value(u"Tray"_s, u"Password"_s), u"x"_s);
            QVERIFY(ini.setValue(u"监控器"_s, u"开机启动"_s, u"真"_s));
            // Comparing bytes shows that the byte order was kept and that no mark was lost or
            // added.
            QCOMPARE(readBytes(path),
                     utf16(start + u"[监控器]\r\n开机启动=真\r\n[Tray]\r\nPassword=x\r\n"_s));
        }
    }
}
