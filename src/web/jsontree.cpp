#include "web/jsontree.h"

#include "web/hexdigit.h"
#include "web/webtexts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

const JsonNode* JsonNode::member(QStringView name) const
{
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return &children[i];
    }
    return nullptr;
}

JsonNode* JsonNode::member(QStringView name)
{
    return const_cast<JsonNode*>(std::as_const(*this).member(name));
}

void JsonNode::setMember(const QString& name, JsonNode value)
{
    if (JsonNode* known = member(name)) {
        *known = std::move(value);
        return;
    }
    names.push_back(name);
    children.push_back(std::move(value));
}

namespace {

class Parser {
public:
    explicit Parser(QStringView text) : m_text(text) {}

    bool parseDocument(JsonNode& out)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == QChar(0xfeff))
            ++m_pos;
        if (!parseValue(out, 0))
            return false;
        skipBlanks();
        if (m_pos != m_text.size())
            return false;
        return true;
    }

    QString error() const
    {
        QString text = WebTexts::JsonError;
        if (m_tooDeep)
            text += u'（' + WebTexts::JsonTooDeep + u'）';
        return text + WebTexts::AtCharacter + QString::number(m_pos);
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                return;
            ++m_pos;
        }
    }

    bool take(QLatin1String word)
    {
        if (m_text.sliced(m_pos).startsWith(word)) {
            m_pos += word.size();
            return true;
        }
        return false;
    }

    bool parseValue(JsonNode& out, int depth)
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            return false;
        const QChar c = m_text[m_pos];
        if (c == u'{' || c == u'[') {
            if (depth >= JsonText::MaxDepth) {
                m_tooDeep = true;
                return false;
            }
            return c == u'{' ? parseObject(out, depth + 1) : parseArray(out, depth + 1);
        }
        if (c == u'"') {
            out.kind = JsonNode::Kind::String;
            return parseString(out.string);
        }
        if (take(QLatin1String("true")) || take(QLatin1String("false"))) {
            out.kind = JsonNode::Kind::Boolean;
            out.boolean = m_text[m_pos - 1] == u'e' && m_text[m_pos - 2] == u'u'; // "true", not "false"
            return true;
        }
        if (take(QLatin1String("null"))) {
            out.kind = JsonNode::Kind::Null;
            return true;
        }
        return parseNumber(out);
    }

    bool parseObject(JsonNode& out, int depth)
    {
        out.kind = JsonNode::Kind::Object;
        ++m_pos; // '{'
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == u'}') {
            ++m_pos;
            return true;
        }
        while (true) {
            skipBlanks();
            QString name;
            if (m_pos >= m_text.size() || m_text[m_pos] != u'"' || !parseString(name))
                return false;
            skipBlanks();
            if (m_pos >= m_text.size() || m_text[m_pos] != u':')
                return false;
            ++m_pos;
            JsonNode value;
            if (!parseValue(value, depth))
                return false;
            // A repeated name keeps its first place and takes the last value, as JSON.parse does.
            out.setMember(name, std::move(value));
            skipBlanks();
            if (m_pos < m_text.size() && m_text[m_pos] == u',') {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == u'}') {
                ++m_pos;
                return true;
            }
            return false;
        }
    }

    bool parseArray(JsonNode& out, int depth)
    {
        out.kind = JsonNode::Kind::Array;
        ++m_pos; // '['
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == u']') {
            ++m_pos;
            return true;
        }
        while (true) {
            JsonNode value;
            if (!parseValue(value, depth))
                return false;
            out.children.push_back(std::move(value));
            skipBlanks();
            if (m_pos < m_text.size() && m_text[m_pos] == u',') {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == u']') {
                ++m_pos;
                return true;
            }
            return false;
        }
    }

    bool parseString(QString& out)
    {
        ++m_pos; // '"'
        out.clear();
        qsizetype runStart = m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c == u'"') {
                out += m_text.sliced(runStart, m_pos - runStart);
                ++m_pos;
                return true;
            }
            if (c.unicode() < 0x20)
                return false;
            if (c != u'\\') {
                ++m_pos;
                continue;
            }
            out += m_text.sliced(runStart, m_pos - runStart);
            if (m_pos + 1 >= m_text.size())
                return false;
            const char16_t e = m_text[m_pos + 1].unicode();
            m_pos += 2;
            switch (e) {
            case u'"':
            case u'\\':
            case u'/':
                out += QChar(e);
                break;
            case u'b':
                out += u'\b';
                break;
            case u'f':
                out += u'\f';
                break;
            case u'n':
                out += u'\n';
                break;
            case u'r':
                out += u'\r';
                break;
            case u't':
                out += u'\t';
                break;
            case u'u': {
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i, ++m_pos) {
                    const int digit = m_pos < m_text.size() ? hexDigitValue(m_text[m_pos]) : -1;
                    if (digit < 0)
                        return false;
                    unit = char16_t(unit * 16 + digit);
                }
                out += QChar(unit);
                break;
            }
            default:
                m_pos -= 2;
                return false;
            }
            runStart = m_pos;
        }
        return false;
    }

    bool parseNumber(JsonNode& out)
    {
        const qsizetype start = m_pos;
        const auto digits = [this] {
            const qsizetype from = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9')
                ++m_pos;
            return m_pos - from;
        };
        if (m_pos < m_text.size() && m_text[m_pos] == u'-')
            ++m_pos;
        const qsizetype intStart = m_pos;
        const qsizetype intDigits = digits();
        if (intDigits == 0 || (intDigits > 1 && m_text[intStart] == u'0'))
            return false;
        if (m_pos < m_text.size() && m_text[m_pos] == u'.') {
            ++m_pos;
            if (digits() == 0)
                return false;
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == u'+' || m_text[m_pos] == u'-'))
                ++m_pos;
            if (digits() == 0)
                return false;
        }
        out.kind = JsonNode::Kind::Number;
        return JsonText::readNumber(m_text.sliced(start, m_pos - start), out.number);
    }

    QStringView m_text;
    qsizetype m_pos = 0;
    bool m_tooDeep = false;
};

void writeString(const QString& text, QString& out)
{
    out += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            continue;
        case u'\\':
            out += QLatin1String("\\\\");
            continue;
        case u'\b':
            out += QLatin1String("\\b");
            continue;
        case u'\f':
            out += QLatin1String("\\f");
            continue;
        case u'\n':
            out += QLatin1String("\\n");
            continue;
        case u'\r':
            out += QLatin1String("\\r");
            continue;
        case u'\t':
            out += QLatin1String("\\t");
            continue;
        default:
            break;
        }
        const bool pairedHigh = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const bool pairedLow = c.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate();
        if (c.unicode() < 0x20 || (c.isSurrogate() && !pairedHigh && !pairedLow))
            out += QLatin1String("\\u") + QString::number(c.unicode(), 16).rightJustified(4, u'0');
        else
            out += c;
    }
    out += u'"';
}

void write(const JsonNode& node, QString& out)
{
    switch (node.kind) {
    case JsonNode::Kind::Null:
        out += QLatin1String("null");
        return;
    case JsonNode::Kind::Boolean:
        out += node.boolean ? QLatin1String("true") : QLatin1String("false");
        return;
    case JsonNode::Kind::Number:
        out += std::isfinite(node.number) ? JsonText::numberText(node.number) : QStringLiteral("null");
        return;
    case JsonNode::Kind::String:
        writeString(node.string, out);
        return;
    case JsonNode::Kind::Array:
        out += u'[';
        for (size_t i = 0; i < node.children.size(); ++i) {
            if (i > 0)
                out += u',';
            write(node.children[i], out);
        }
        out += u']';
        return;
    case JsonNode::Kind::Object:
        out += u'{';
        for (size_t i = 0; i < node.children.size(); ++i) {
            if (i > 0)
                out += u',';
            writeString(node.names[i], out);
            out += u':';
            write(node.children[i], out);
        }
        out += u'}';
        return;
    }
}

} // namespace

bool JsonText::parse(QStringView text, JsonNode& out, QString& error)
{
    Parser parser(text);
    JsonNode parsed;
    if (!parser.parseDocument(parsed)) {
        error = parser.error();
        return false;
    }
    out = std::move(parsed);
    error.clear();
    return true;
}

QString JsonText::serialize(const JsonNode& node)
{
    QString out;
    write(node, out);
    return out;
}

QString JsonText::numberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return QStringLiteral("0");
    // Shortest digits that read back as the same number, then JavaScript's layout.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::scientific);
    const std::string_view sci(buffer, size_t(result.ptr - buffer));
    const size_t ePos = sci.find('e');
    std::string digits(sci.substr(0, ePos));
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int k = int(digits.size());
    const int n = std::stoi(std::string(sci.substr(ePos + 1))) + 1;

    std::string out = value < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits + std::string(size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, size_t(n)) + '.' + digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        out += "0." + std::string(size_t(-n), '0') + digits;
    } else {
        out += digits.substr(0, 1);
        if (k > 1)
            out += '.' + digits.substr(1);
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out);
}

namespace {
// The power of ten of the first significant digit of a JSON number without
// its sign ("123.4e5" is 7, "0.05" is -2); saturates instead of overflowing.
long long decimalExponent(QByteArrayView number)
{
    const qsizetype e = std::max(number.indexOf('e'), number.indexOf('E'));
    const QByteArrayView mantissa = e < 0 ? number : number.first(e);
    long long exponent = 0;
    if (e >= 0) {
        QByteArrayView digits = number.sliced(e + 1);
        const bool negative = digits.startsWith('-');
        if (negative || digits.startsWith('+'))
            digits = digits.sliced(1);
        for (const char c : digits)
            exponent = std::min<long long>(exponent * 10 + (c - '0'), 1LL << 40);
        if (negative)
            exponent = -exponent;
    }
    const qsizetype point = mantissa.indexOf('.');
    const qsizetype integerDigits = point < 0 ? mantissa.size() : point;
    for (qsizetype i = 0; i < mantissa.size(); ++i) {
        if (mantissa[i] == '.' || mantissa[i] == '0')
            continue;
        const qsizetype position = i < integerDigits ? integerDigits - 1 - i : integerDigits - i;
        return exponent + position;
    }
    return std::numeric_limits<long long>::min() / 2; // zero: as small as it gets
}
} // namespace

bool JsonText::readNumber(QStringView text, double& out)
{
    const QByteArray latin = text.trimmed().toLatin1();
    // from_chars would also take "inf" and "nan".
    const qsizetype first = latin.startsWith('-') ? 1 : 0;
    if (latin.size() <= first || !(QChar::isDigit(latin[first]) || latin[first] == '.'))
        return false;
    const char* begin = latin.constData();
    const char* end = begin + latin.size();
    const auto result = std::from_chars(begin, end, out, std::chars_format::general);
    if (result.ptr != end)
        return false;
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond double: JavaScript gives Infinity or 0, whichever side of 1
        // the number lies on; its decimal exponent tells which.
        const double magnitude =
            decimalExponent(latin.sliced(first)) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
        out = first ? -magnitude : magnitude;
        return true;
    }
    return result.ec == std::errc();
}
