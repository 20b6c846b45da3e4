/*
 * Checks how a program file is vetted and copied before it is sent to rigs. One table-driven case
 * makes a file or folder on disk, runs precheck() on its path and then take(), and compares both
 * errors and, on success, the copy's path, name, size, hash and bytes. The other takes a copy
 * first and then changes or removes the source, expecting the copy to stay as it was. Both read
 * the copy back through UpdateFile::read() and use seeded bytes, so a failure repeats.
 */
#include "tst_updatefile.h"

#include "support/testfiles.h"
#include "update/updatefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// What a row puts on disk. Sparse sets only the length, for sizes around the limit;
// WrittenNoCopyFolder writes a good file but names a copy folder that does not exist.
enum class Made { Nothing, Folder, Written, Sparse, WrittenNoCopyFolder };
enum class Change { Deleted, OverwrittenInPlace, Replaced, CutShort };

// The same seed gives the same bytes, so expected contents can be made again without keeping them;
// another seed gives other contents of equal length.
QByteArray patterned(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Everything the copy holds, read through the same call the port uses.
QByteArray copied(const UpdateFile& file)
{
    QByteArray out(qsizetype(file.size()), Qt::Uninitialized);
    std::uint64_t at = 0;
    // A read may return fewer bytes than asked for, so the loop goes on from the new offset. On an
    // error or an early end the part read so far is returned, which then fails the caller's
    // comparison.
    while (at < file.size()) {
        const long long n = file.read(at, out.data() + at, std::size_t(file.size() - at));
        if (n <= 0)
            return out.left(qsizetype(at));
        at += std::uint64_t(n);
    }
    // Nothing past the end.
    char extra = 0;
    // A read at the end has to give 0. Otherwise the result is empty and cannot equal the
    // non-empty contents the callers expect.
    if (file.read(at, &extra, 1) != 0)
        return {};
    return out;
}

// Hidden and system entries are listed too, so a leftover temporary file would show up whatever
// its name or attributes.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// "矿" is three bytes in UTF-8.
QString nameOfBytes(int utf8Bytes)
{
    // 250 gives 83 three-byte characters and one 'a' (249 + 1), 251 gives 83 and two. The two
    // names thus sit on either side of the limit while having only 84 and 85 characters.
    return QString(utf8Bytes / 3, QChar(0x77FF)) + QString(utf8Bytes % 3, u'a');
}

} // namespace

// QTest keeps the table's values by meta type, so these enums have to be declared before
// addColumn() and QFETCH use them.
Q_DECLARE_METATYPE(UpdateFile::Error)
Q_DECLARE_METATYPE(Made)
Q_DECLARE_METATYPE(Change)

void UpdateFileTest::precheckAndTake_data()
{
    using E = UpdateFile::Error;
    QTest::addColumn<Made>("made");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    // What precheck() reports; the next column is what take() reports for the same file. They
    // differ only where the copy folder is absent.
    QTest::addColumn<UpdateFile::Error>("checked");
    QTest::addColumn<UpdateFile::Error>("taken"); // None also proves the copy
    QTest::addColumn<bool>("takeIt");

    const qint64 limit = qint64(UpdateFile::MaxBytes);
    QTest::newRow("missing") << Made::Nothing << u"agent_new.exe"_s << 0ll << E::Missing << E::Missing
                             << true;
    // A folder exists under that name, yet it has to count as missing, since only a file can be
    // sent.
    QTest::newRow("a folder") << Made::Folder << u"agent_new.exe"_s << 0ll << E::Missing << E::Missing
                              << true;
    QTest::newRow("empty") << Made::Written << u"agent_new.exe"_s << 0ll << E::Empty << E::Empty << true;
    // Refused on its size alone: nothing of it is read.
    QTest::newRow("a byte over the limit")
        << Made::Sparse << u"agent_new.exe"_s << limit + 1 << E::TooLarge << E::TooLarge << true;
    // Ends after precheck(), so that no file of the full permitted size is copied; the second
    // error in this row is not looked at.
    QTest::newRow("exactly the limit")
        << Made::Sparse << u"agent_new.exe"_s << limit << E::None << E::None << false;

    QTest::newRow("'!' ends an item")
        << Made::Written << u"agent!.exe"_s << 10ll << E::BadName << E::BadName << true;
    QTest::newRow("'}' ends the record")
        << Made::Written << u"agent}.exe"_s << 10ll << E::BadName << E::BadName << true;
    // This name and the two after it can be created on Unix file systems but not on Windows, so
    // these rows need the former.
    QTest::newRow("quote in the head")
        << Made::Written << u"agent\".exe"_s << 10ll << E::BadName << E::BadName << true;
    QTest::newRow("backslash") << Made::Written << u"agent\\new.exe"_s << 10ll << E::BadName << E::BadName
                               << true;
    QTest::newRow("control character")
        << Made::Written << u"agent\tnew.exe"_s << 10ll << E::BadName << E::BadName << true;
    QTest::newRow("251 UTF-8 bytes") << Made::Written << nameOfBytes(251) << 10ll << E::BadName << E::BadName
                                     << true;
    QTest::newRow("not in CP936") << Made::Written << u"agent😀.exe"_s << 10ll << E::BadName << E::BadName
                                  << true;

    // Over three of take()'s reads, the last one short.
    QTest::newRow("plain name") << Made::Written << u"agent_new.exe"_s << 3 * 1024 * 1024 + 5ll << E::None
                                << E::None << true;
    QTest::newRow("Chinese name") << Made::Written << u"矿工程序.exe"_s << 100ll << E::None << E::None
                                  << true;
    QTest::newRow("no extension") << Made::Written << u"rigagent"_s << 1ll << E::None << E::None << true;
    QTest::newRow("250 UTF-8 bytes") << Made::Written << nameOfBytes(250) << 100ll << E::None << E::None
                                     << true;
    // Nothing is wrong with the file itself, so precheck() passes and only take() can fail.
    QTest::newRow("no folder for the copy")
        << Made::WrittenNoCopyFolder << u"agent_new.exe"_s << 100ll << E::None << E::NoCopy << true;
}

void UpdateFileTest::precheckAndTake()
{
    QFETCH(Made, made);
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(UpdateFile::Error, checked);
    QFETCH(UpdateFile::Error, taken);
    QFETCH(bool, takeIt);

    QTemporaryDir source, copies;
    QVERIFY(source.isValid() && copies.isValid());
    const QString path = source.filePath(name);
    // Sparse rows need no expected bytes: one is refused for its size and the other stops after
    // precheck(), so neither reaches the content comparison.
    const QByteArray bytes = made == Made::Sparse ? QByteArray() : patterned(size, 7);
    switch (made) {
    case Made::Nothing:
        break;
    case Made::Folder:
        QVERIFY(QDir(source.path()).mkdir(name));
        break;
    case Made::Written:
    case Made::WrittenNoCopyFolder:
        QVERIFY(writeBytes(path, bytes));
        break;
    case Made::Sparse: {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
        break;
    }
    }

    QCOMPARE(UpdateFile::precheck(path).error, checked);
    if (!takeIt)
        return;
    // The subfolder "gone" is never created, which leaves take() no place for its copy.
    const QString copyFolder = made == Made::WrittenNoCopyFolder ? copies.filePath(u"gone"_s) : copies.path();
    const UpdateFile::Taken result = UpdateFile::take(path, copyFolder);
    QCOMPARE(result.error, taken);
    // A file comes back exactly when there is no error, so callers may test either one.
    QCOMPARE(result.file != nullptr, taken == UpdateFile::Error::None);
    if (!result.file)
        return;
    QCOMPARE(result.file->path(), path);
    QCOMPARE(result.file->name(), name);
    QCOMPARE(result.file->size(), std::uint64_t(size));
    QCOMPARE(result.file->sha256(), sha256Hex(bytes));
    QVERIFY(copied(*result.file) == bytes);
}

void UpdateFileTest::takeReadsOnce_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("deleted") << Change::Deleted;
    QTest::newRow("overwritten in place") << Change::OverwrittenInPlace;
    QTest::newRow("replaced by another file") << Change::Replaced;
    QTest::newRow("cut short") << Change::CutShort;
}

void UpdateFileTest::takeReadsOnce()
{
    // Rigs updated after the operator rebuilt or removed the program still
    // get the bytes whose hash the command told them.
    QFETCH(Change, change);
    QTemporaryDir source, copies;
    QVERIFY(source.isValid() && copies.isValid());
    const QString path = source.filePath(u"agent_new.exe"_s);
    const QByteArray original = patterned(1024 * 1024 + 3, 11);
    // Equal length but different bytes: if the source were read again, its size would not give it
    // away, only its hash and contents.
    const QByteArray other = patterned(original.size(), 12);
    QVERIFY(writeBytes(path, original));

    std::shared_ptr<const UpdateFile> file = UpdateFile::take(path, copies.path()).file;
    QVERIFY(file);
    switch (change) {
    case Change::Deleted:
        QVERIFY(QFile::remove(path));
        break;
    case Change::OverwrittenInPlace: {
        QFile same(path);
        QVERIFY(same.open(QIODevice::ReadWrite)); // the same inode, not truncated
        QCOMPARE(same.write(other), other.size());
        break;
    }
    case Change::Replaced: {
        const QString next = source.filePath(u"next.exe"_s);
        QVERIFY(writeBytes(next, other));
        // rename() puts the new file in place of the existing one, whereas QFile::rename() refuses
        // when the target exists. The path then leads to a different file from the one that was
        // taken.
        QVERIFY(::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()) == 0);
        break;
    }
    case Change::CutShort: {
        QFile same(path);
        QVERIFY(same.open(QIODevice::ReadWrite));
        // Reading through the path would now end after 10 of the 1'048'579 bytes.
        QVERIFY(same.resize(10));
        break;
    }
    }
    QCOMPARE(file->size(), std::uint64_t(original.size()));
    QCOMPARE(file->sha256(), sha256Hex(original));
    QVERIFY(copied(*file) == original);

    // The copy has no name: nothing to clean up, even after a crash.
    QCOMPARE(entriesOf(copies.path()), QStringList());
    // Drops the only reference, which destroys the copy. The folder is checked both before and
    // after, so neither holding nor releasing it may leave an entry.
    file.reset();
    QCOMPARE(entriesOf(copies.path()), QStringList());
}
