#include "base/inifile.h"

#include "base/atomicfile.h"
#include "base/basetexts.h"
#include "base/cp936.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");
const QByteArray Utf16LeBom("\xFF\xFE");
const QByteArray Utf16BeBom("\xFE\xFF");

// Windows trims blanks, not every Unicode space: an ideographic space in a
// value is the operator's.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// Windows drops one pair of matching quotes around a value.
QString readValue(QStringView text)
{
    QStringView value = trimBlanks(text);
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.toString();
}

// A value is one line: line breaks would let a value write keys of its own.
// Blanks or quotes at its ends would be lost on reading, so such a value is
// written in quotes, which reading removes again.
QString writtenValue(const QString& value)
{
    QString line = value;
    for (QChar& c : line) {
        if (c == u'\r' || c == u'\n' || c == QChar::Null)
            c = u' ';
    }
    if (line.isEmpty())
        return line;
    const bool blankEnds = isBlank(line.front()) || isBlank(line.back());
    const bool quotedEnds = line.size() >= 2 && isQuote(line.front()) && line.back() == line.front();
    return blankEnds || quotedEnds ? u'"' + line + u'"' : line;
}

bool hasLineBreak(QStringView text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar::Null);
}

bool isValidSection(QStringView section)
{
    return !section.isEmpty() && !hasLineBreak(section) && !section.contains(u']');
}

bool isValidKey(QStringView key)
{
    return !key.isEmpty() && !hasLineBreak(key) && !key.contains(u'=') && !key.startsWith(u'[') &&
           !key.startsWith(u';') && !key.startsWith(u'#');
}

bool sameName(const QString& a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path))
{
    reload();
}

void IniFile::reload()
{
    m_lines.clear();
    m_utf8 = false;
    m_utf16.reset();
    m_newline = "\r\n";
    m_unreadable = false;
    m_readProblem.clear();
    m_stamp = currentStamp();
    if (!m_stamp.exists)
        return;
    const auto unreadable = [this](const QString& why) {
        m_unreadable = true;
        m_readProblem = why;
    };
    if (QFileInfo(m_path).isDir())
        return unreadable(BaseTexts::IsFolder);
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return unreadable(file.error() == QFileDevice::OpenError && !QFileInfo(m_path).isReadable()
                              ? BaseTexts::NoReadPermission
                              : BaseTexts::ReadError.arg(file.errorString()));
    }
    if (file.size() > MaxBytes)
        return unreadable(BaseTexts::SettingsTooLarge.arg(file.size()).arg(MaxBytes));
    // One byte past the limit: a file that grows meanwhile is refused too.
    QByteArray data = file.read(MaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return unreadable(BaseTexts::ReadError.arg(file.errorString()));
    if (data.size() > MaxBytes)
        return unreadable(BaseTexts::SettingsTooLarge.arg(data.size()).arg(MaxBytes));
    if (data.startsWith(Utf16LeBom) || data.startsWith(Utf16BeBom)) {
        // Notepad's "Unicode": read as UTF-8 text, written back as it came.
        m_utf16 = data.startsWith(Utf16LeBom) ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
        m_utf8 = true;
        // The mark is gone with sliced(); a U+FEFF after it is text to keep.
        QStringDecoder decoder(*m_utf16, QStringConverter::Flag::ConvertInitialBom);
        const QString text = decoder(QByteArrayView(data).sliced(2));
        data = text.toUtf8();
    } else if (data.startsWith(Utf8Bom)) {
        m_utf8 = true;
        data.remove(0, Utf8Bom.size());
    }
    // CR LF, LF and a lone CR (old Mac editors, a hand edit) each end a line.
    qsizetype start = 0;
    int crlf = 0, lf = 0, cr = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] != '\n' && data[i] != '\r')
            continue;
        Line line = parseLine(data.sliced(start, i - start));
        const qsizetype endLength = data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n' ? 2 : 1;
        line.end = data.sliced(i, endLength);
        ++(endLength == 2 ? crlf : data[i] == '\n' ? lf : cr);
        m_lines.append(std::move(line));
        i += endLength - 1;
        start = i + 1;
    }
    // Lines a save adds end as most of the file's lines do.
    if (lf > crlf && lf >= cr)
        m_newline = "\n";
    else if (cr > crlf && cr > lf)
        m_newline = "\r";
    // The text after the last line end is a line only when it holds something.
    if (start < data.size())
        m_lines.append(parseLine(data.sliced(start)));
}

void IniFile::reloadIfChanged()
{
    if (currentStamp() != m_stamp)
        reload();
}

IniFile::Line IniFile::parseLine(QByteArray raw) const
{
    Line line;
    const QString text = decodeText(raw);
    line.raw = std::move(raw);
    const QStringView trimmed = trimBlanks(text);
    if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
        return line;
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.lastIndexOf(u']');
        if (close > 0) {
            line.kind = Line::Kind::Section;
            line.name = trimBlanks(trimmed.sliced(1, close - 1)).toString();
        }
        return line;
    }
    const qsizetype equals = trimmed.indexOf(u'=');
    if (equals <= 0)
        return line;
    const QStringView name = trimBlanks(trimmed.first(equals));
    if (name.isEmpty())
        return line;
    line.kind = Line::Kind::Key;
    line.name = name.toString();
    line.value = readValue(trimmed.sliced(equals + 1));
    return line;
}

int IniFile::findSection(const QString& section) const
{
    const QStringView name = trimBlanks(section);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Line::Kind::Section && sameName(m_lines[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

// A section may appear more than once; the first of its keys counts.
int IniFile::findKey(const QString& section, const QString& key) const
{
    const QStringView sectionName = trimBlanks(section);
    const QStringView keyName = trimBlanks(key);
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Line::Kind::Section)
            inSection = sameName(line.name, sectionName);
        else if (inSection && line.kind == Line::Kind::Key && sameName(line.name, keyName))
            return static_cast<int>(i);
    }
    return -1;
}

QString IniFile::value(const QString& section, const QString& key) const
{
    const int line = findKey(section, key);
    return line < 0 ? QString() : m_lines[line].value;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    return findKey(section, key) >= 0;
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    return setValues({{section, key, value}});
}

bool IniFile::setValues(const QList<Entry>& entries)
{
    m_saveProblem.clear();
    for (const Entry& entry : entries) {
        if (!isValidSection(trimBlanks(entry.section)) || !isValidKey(trimBlanks(entry.key)))
            return false;
    }

    // Someone else may have written the file since we read it (another
    // IniFile on the same path, the operator's editor): start from what is
    // on disk so their keys are not lost.
    if (m_unreadable)
        reload();
    else
        reloadIfChanged();
    // A file that exists but cannot be read is never replaced: what it holds
    // (the restore password's one-way form among it) would be lost.
    if (m_unreadable) {
        m_saveProblem = BaseTexts::KeptUnread.arg(m_readProblem);
        return false;
    }

    const QList<Line> before = m_lines;
    bool changed = false;
    for (const Entry& entry : entries)
        changed |= edit(trimBlanks(entry.section).toString(), trimBlanks(entry.key).toString(), entry.value);
    if (!changed)
        return true;
    if (!save(m_lines)) {
        m_lines = before;
        return false;
    }
    m_unreadable = false;
    m_stamp = currentStamp();
    return true;
}

// Changes one key in m_lines; false when it already held the value.
bool IniFile::edit(const QString& sectionName, const QString& keyName, const QString& value)
{
    QList<Line>& lines = m_lines;
    const QString written = writtenValue(value);
    const int keyLine = findKey(sectionName, keyName);
    if (keyLine >= 0) {
        Line& line = lines[keyLine];
        if (line.value == readValue(written))
            return false;
        QByteArray end = std::move(line.end);
        line = parseLine(encodeText(line.name) + '=' + encodeText(written));
        line.end = std::move(end);
        return true;
    }
    Line newKey = parseLine(encodeText(keyName) + '=' + encodeText(written));
    newKey.end = m_newline;
    // The line a new one follows needs an end of its own, even the file's last.
    const auto endPrevious = [&](qsizetype at) {
        if (at > 0 && lines[at - 1].end.isEmpty())
            lines[at - 1].end = m_newline;
    };
    const int sectionLine = findSection(sectionName);
    if (sectionLine < 0) {
        endPrevious(lines.size());
        Line section = parseLine('[' + encodeText(sectionName) + ']');
        section.end = m_newline;
        lines.append(std::move(section));
        lines.append(std::move(newKey));
        return true;
    }
    // After the section's last key, so comments and blank lines that
    // lead into the next section stay with it.
    qsizetype at = sectionLine + 1;
    for (qsizetype i = sectionLine + 1; i < lines.size() && lines[i].kind != Line::Kind::Section; ++i) {
        if (lines[i].kind == Line::Kind::Key)
            at = i + 1;
    }
    endPrevious(at);
    lines.insert(at, std::move(newKey));
    return true;
}

bool IniFile::save(const QList<Line>& lines)
{
    QByteArray data;
    if (m_utf8 && !m_utf16)
        data += Utf8Bom;
    for (const Line& line : lines) {
        data += line.raw;
        data += line.end;
    }
    if (m_utf16) {
        // fromUtf8() would drop a U+FEFF that begins the text: it is the file's, not a mark.
        const QString text =
            QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)(data);
        data = QStringEncoder(*m_utf16, QStringConverter::Flag::WriteBom)(text);
    }
    // Others could read the file before (a copy, an old version): the saved
    // one is the owner's alone, and the caller may say so.
    const QFileInfo before(m_path);
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    const bool wasOpen = before.exists() && (before.permissions() & others);
    const AtomicFile::Result result = AtomicFile::write(m_path, data, AtomicFile::OwnerOnly);
    if (!result) {
        m_saveProblem = result.reason();
        return false;
    }
    ++m_saves;
    m_saveProblem.clear();
    m_madePrivate = m_madePrivate || wasOpen;
    return true;
}

IniFile::Stamp IniFile::currentStamp() const
{
    const QFileInfo info(m_path);
    Stamp stamp;
    stamp.exists = info.exists();
    if (stamp.exists) {
        stamp.size = info.size();
        stamp.modified = info.lastModified();
    }
    return stamp;
}

QString IniFile::decodeText(QByteArrayView bytes) const
{
    return m_utf8 ? QString::fromUtf8(bytes) : Cp936::decode(bytes);
}

QByteArray IniFile::encodeText(QStringView text) const
{
    return m_utf8 ? text.toUtf8() : Cp936::encode(text);
}
