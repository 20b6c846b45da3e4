// The settings file: IniFile reading a file, setValue, and reading it again.
// Input: "section\0key\0value\0" and then the file's bytes; without three
// NULs the whole input is the file and the key 监控器/开机启动 is set.
//
// Properties:
//  - reading never writes, and never fails on a file that is there;
//  - setValue refuses exactly the names it documents as refused, and then
//    leaves the file as it was;
//  - after setValue the value reads back as written (line breaks as blanks,
//    characters the file's code page lacks as "?"), from a fresh read of the
//    file and from the object that wrote it;
//  - every other key reads as before, and the file differs from before in
//    the line of that key only (or one or two new lines);
//  - setting the same value again changes no byte.

#include "fuzzcheck.h"

#include "base/cp936.h"
#include "base/inifile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

const QString DefaultSection = QStringLiteral("监控器");
const QString DefaultKey = QStringLiteral("开机启动");
const QString DefaultValue = QStringLiteral("真");

QString filePath()
{
    // In memory where there is a tmpfs: a run writes the file thousands of times a second.
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        const QString shm = QStringLiteral("/dev/shm");
        auto made = QFileInfo(shm).isWritable()
                        ? std::make_unique<QTemporaryDir>(shm + QStringLiteral("/rigmon-fuzz-ini-XXXXXX"))
                        : std::make_unique<QTemporaryDir>();
        FUZZ_CHECK(made->isValid());
        return made;
    }();
    return dir->filePath(QStringLiteral("config.ini"));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

enum class Coding { Cp936, Utf8, Utf16Le, Utf16Be };

Coding codingOf(const QByteArray& file)
{
    if (file.startsWith("\xFF\xFE"))
        return Coding::Utf16Le;
    if (file.startsWith("\xFE\xFF"))
        return Coding::Utf16Be;
    if (file.startsWith("\xEF\xBB\xBF"))
        return Coding::Utf8;
    return Coding::Cp936;
}

// The file's text as bytes of its own code page (UTF-16 as UTF-8), without a byte order mark.
QByteArray textBytes(const QByteArray& file)
{
    // A U+FEFF after the mark is text.
    const auto utf16 = [&](QStringConverter::Encoding encoding) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
        return QString(decoder(QByteArrayView(file).sliced(2))).toUtf8();
    };
    switch (codingOf(file)) {
    case Coding::Utf16Le:
        return utf16(QStringConverter::Utf16LE);
    case Coding::Utf16Be:
        return utf16(QStringConverter::Utf16BE);
    case Coding::Utf8:
        return file.sliced(3);
    case Coding::Cp936:
        break;
    }
    return file;
}

struct Line {
    QByteArray raw;
    QByteArray end;
};

// CR LF, LF and a lone CR end a line; text after the last end is a line when it holds something.
QList<Line> splitLines(const QByteArray& text)
{
    QList<Line> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        const qsizetype endLength = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        lines.append({text.sliced(start, i - start), text.sliced(i, endLength)});
        i += endLength - 1;
        start = i + 1;
    }
    if (start < text.size())
        lines.append({text.sliced(start), {}});
    return lines;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

QString trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

bool hasBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar::Null);
}

bool validSection(const QString& section)
{
    const QString name = trimBlanks(section);
    return !name.isEmpty() && !hasBreak(name) && !name.contains(u']');
}

bool validKey(const QString& key)
{
    const QString name = trimBlanks(key);
    return !name.isEmpty() && !hasBreak(name) && !name.contains(u'=') && !name.startsWith(u'[') &&
           !name.startsWith(u';') && !name.startsWith(u'#');
}

bool sameName(const QString& a, const QString& b)
{
    return trimBlanks(a).compare(trimBlanks(b), Qt::CaseInsensitive) == 0;
}

struct Probe {
    QString section;
    QString key;
};

// Sections and keys to ask about: what the lines look like, read roughly.
QList<Probe> probesOf(const QByteArray& file)
{
    const Coding coding = codingOf(file);
    QList<Probe> probes;
    QString section;
    for (const Line& line : splitLines(textBytes(file))) {
        const QString text = trimBlanks(coding == Coding::Cp936 ? Cp936::decode(line.raw) : QString::fromUtf8(line.raw));
        if (text.startsWith(u'[') && text.lastIndexOf(u']') > 0) {
            section = text.sliced(1, text.lastIndexOf(u']') - 1);
        } else if (const qsizetype equals = text.indexOf(u'='); equals > 0 && !section.isEmpty()) {
            probes.append({section, text.first(equals)});
            if (probes.size() >= 64)
                break;
        }
    }
    return probes;
}

// The old file's lines in the new one: the same but for one line replaced
// or one or two lines added, and the old last line may have gained a line end.
void checkOnlyOneLineChanged(const QByteArray& before, const QByteArray& after)
{
    FUZZ_CHECK(codingOf(after) == codingOf(before) || before.isEmpty());
    const QList<Line> old = splitLines(textBytes(before));
    const QList<Line> now = splitLines(textBytes(after));
    qsizetype prefix = 0;
    while (prefix < old.size() && prefix < now.size() && old[prefix].raw == now[prefix].raw)
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < old.size() - prefix && suffix < now.size() - prefix &&
           old[old.size() - 1 - suffix].raw == now[now.size() - 1 - suffix].raw)
        ++suffix;
    const qsizetype removed = old.size() - prefix - suffix;
    const qsizetype added = now.size() - prefix - suffix;
    FUZZ_CHECK((removed == 1 && added == 1) || (removed == 0 && added <= 2));
    const auto endKept = [&](qsizetype o, qsizetype n) {
        FUZZ_CHECK(old[o].end == now[n].end || (old[o].end.isEmpty() && o == old.size() - 1));
    };
    for (qsizetype i = 0; i < prefix; ++i)
        endKept(i, i);
    for (qsizetype i = 0; i < suffix; ++i)
        endKept(old.size() - 1 - i, now.size() - 1 - i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QString section = DefaultSection;
    QString key = DefaultKey;
    QString value = DefaultValue;
    QByteArray content = input;
    if (input.count('\0') >= 3) {
        const qsizetype a = input.indexOf('\0');
        const qsizetype b = input.indexOf('\0', a + 1);
        const qsizetype c = input.indexOf('\0', b + 1);
        section = QString::fromUtf8(input.first(a));
        key = QString::fromUtf8(input.sliced(a + 1, b - a - 1));
        value = QString::fromUtf8(input.sliced(b + 1, c - b - 1));
        content = input.sliced(c + 1);
    }

    const QString path = filePath();
    writeFile(path, content);
    IniFile before(path);
    FUZZ_CHECK(before.isReadable());
    FUZZ_CHECK(readFile(path) == content); // reading never writes

    const QList<Probe> probes = probesOf(content);
    QStringList oldValues;
    QList<bool> oldPresent;
    for (const Probe& probe : probes) {
        oldValues.append(before.value(probe.section, probe.key));
        oldPresent.append(before.contains(probe.section, probe.key));
    }

    const bool valid = validSection(section) && validKey(key);
    const bool set = before.setValue(section, key, value);
    FUZZ_CHECK(set == valid);
    const QByteArray written = readFile(path);
    if (!set) {
        FUZZ_CHECK(written == content);
        return 0;
    }
    checkOnlyOneLineChanged(content, written);

    const IniFile after(path);
    // Names CP936 cannot hold are stored as "?": another key's name then,
    // perhaps. Such names never come from the program (its keys are fixed).
    const bool cp936 = codingOf(written) == Coding::Cp936;
    const auto stored = [&](const QString& text) { return cp936 ? Cp936::decode(Cp936::encode(text)) : text; };
    if (stored(trimBlanks(section)) != trimBlanks(section) || stored(trimBlanks(key)) != trimBlanks(key))
        return 0;

    // What reads back: line breaks as blanks, and in a CP936 file what CP936 can hold.
    QString expected = value;
    for (QChar& c : expected) {
        if (c == u'\r' || c == u'\n' || c == QChar::Null)
            c = u' ';
    }
    FUZZ_CHECK(after.contains(section, key));
    FUZZ_CHECK(after.value(section, key) == stored(expected));
    FUZZ_CHECK(before.value(section, key) == stored(expected));
    for (qsizetype i = 0; i < probes.size(); ++i) {
        const Probe& probe = probes[i];
        FUZZ_CHECK(after.value(probe.section, probe.key) == before.value(probe.section, probe.key));
        if (sameName(probe.section, section) && sameName(probe.key, key))
            continue;
        FUZZ_CHECK(after.value(probe.section, probe.key) == oldValues[i]);
        FUZZ_CHECK(after.contains(probe.section, probe.key) == oldPresent[i]);
    }

    // The same value again: nothing to write.
    IniFile again(path);
    FUZZ_CHECK(again.setValue(section, key, value));
    FUZZ_CHECK(readFile(path) == written);
    return 0;
}
