/*
 * Builds, looks up and edits JSON values, writes them as compact text, and converts numbers to and
 * from JavaScript's notation. A node holds one variant, and an object lives in it either as a
 * plain member vector or, once large, as a vector with an index behind a pointer. The factories
 * and setMember choose between these two layouts, and the readers accept both. Serialising walks
 * the tree recursively and appends to one shared string, using the same number formatter that
 * callers can use directly. Reading a number tries a cheap exact route first and falls back to
 * std::from_chars, with separate handling for values beyond the range of double.
 */
#include "web/jsontree.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>

// The exchange matters for a large object: a plain variant move would leave the source holding a
// LargeObject with a null pointer, which members() would then dereference.
JsonNode::JsonNode(JsonNode&& other) noexcept : m_value(std::exchange(other.m_value, std::monostate())) {}

JsonNode& JsonNode::operator=(JsonNode&& other) noexcept
{
    // Without this test a self-move would end with the node set to null by the second assignment.
    if (this != &other) {
        m_value = std::move(other.m_value);
        other.m_value = std::monostate();
    }
    return *this;
}

// The index starts out empty; makeObject afterwards moves in the one it filled while dropping
// repeated names.
JsonNode::LargeObject::LargeObject(std::vector<JsonMember> list)
    : m_members(std::make_unique<Indexed>(Indexed{std::move(list), {}}))
{}

JsonNode JsonNode::makeBoolean(bool value)
{
    JsonNode node;
    node.m_value = value;
    return node;
}

JsonNode JsonNode::makeNumber(double value)
{
    JsonNode node;
    node.m_value = value;
    return node;
}

JsonNode JsonNode::makeString(QString text)
{
    JsonNode node;
    node.m_value = std::move(text);
    return node;
}

JsonNode JsonNode::makeOfKind(Kind kind)
{
    JsonNode node;
    switch (kind) {
    case Kind::Null:
        // A default node already holds monostate, which is Null.
        break;
    case Kind::Boolean:
        node.m_value = false;
        break;
    case Kind::Number:
        node.m_value = 0.0;
        break;
    case Kind::String:
        node.m_value = QString();
        break;
    case Kind::Array:
        node.m_value = Elements();
        break;
    case Kind::Object:
        // An empty object starts in the small layout; setMember switches it to the large one when
        // it outgrows that.
        node.m_value = SmallObject();
        break;
    }
    return node;
}

JsonNode JsonNode::makeArray(std::vector<JsonNode> elements)
{
    JsonNode node;
    node.m_value = std::move(elements);
    return node;
}

// Repeats are dropped by compacting the list: with a:1, b:2, a:3 the third entry finds "a" at 0,
// puts 3 there and leaves kept at 2, so the erase leaves a:3, b:2. The two layouts differ in how a
// name is looked up, by scan or by index.
JsonNode JsonNode::makeObject(std::vector<JsonMember> list)
{
    // In place: the first `kept` members are the object so far.
    const auto keepLast = [&list](auto&& findOrAdd) {
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            // The lookup sees just the kept members, since the slots behind them may already be
            // moved from. A negative result means the name is new, and its member must then go to
            // slot kept, directly behind that span.
            const qsizetype known = findOrAdd(std::span(list.data(), kept), list[i].name);
            if (known >= 0) {
                list[size_t(known)].value = std::move(list[i].value);
                continue;
            }
            // Until the first repeat, kept equals i and the member is already in its place.
            if (kept != i)
                list[kept] = std::move(list[i]);
            ++kept;
        }
        list.erase(list.begin() + qsizetype(kept), list.end());
    };
    JsonNode node;
    // The size is taken before repeats are dropped, so a long list of repeated names can end as a
    // large object with few members. That does no harm, as lookups go by the layout held and not
    // by the count.
    if (list.size() <= JsonMemberIndex::SmallObject) {
        keepLast(JsonMemberIndex::scan<JsonMember>);
        // The vector's type selects the SmallObject alternative; LargeObject's constructor is
        // explicit and so does not compete.
        node.m_value = std::move(list);
        return node;
    }
    JsonMemberIndex index;
    index.reserve(list.size());
    keepLast(
        [&index](std::span<const JsonMember> kept, QStringView name) { return index.findOrAdd(kept, name); });
    LargeObject object(std::move(list));
    // Positions found while compacting still hold: the erase cut off just the tail, and moving the
    // vector keeps its order.
    object->index = std::move(index);
    node.m_value = std::move(object);
    return node;
}

bool JsonNode::boolean() const
{
    // get_if gives null for another kind instead of throwing, which is how the false fallback
    // comes about; number(), string() and elements() work the same way.
    const bool* value = std::get_if<bool>(&m_value);
    return value && *value;
}

double JsonNode::number() const
{
    const double* value = std::get_if<double>(&m_value);
    return value ? *value : 0;
}

const QString& JsonNode::string() const
{
    // Static, because the function returns a reference that must outlive the call even when the
    // node holds no string.
    static const QString none;
    const QString* value = std::get_if<QString>(&m_value);
    return value ? *value : none;
}

const std::vector<JsonNode>& JsonNode::elements() const
{
    static const Elements none;
    const Elements* elements = std::get_if<Elements>(&m_value);
    return elements ? *elements : none;
}

const std::vector<JsonMember>& JsonNode::members() const
{
    static const std::vector<JsonMember> none;
    if (const SmallObject* small = std::get_if<SmallObject>(&m_value))
        return *small;
    const LargeObject* large = std::get_if<LargeObject>(&m_value);
    return large ? (*large)->list : none;
}

// A large object is searched through its index, everything else by a scan, which for a node that
// is no object runs over the empty list from members(). The pointer leads into the member vector,
// so adding a member can invalidate it.
const JsonNode* JsonNode::member(QStringView name) const
{
    const std::vector<JsonMember>& list = members();
    const LargeObject* large = std::get_if<LargeObject>(&m_value);
    const qsizetype position =
        large ? (*large)->index.find<JsonMember>(list, name) : JsonMemberIndex::scan<JsonMember>(list, name);
    return position < 0 ? nullptr : &list[size_t(position)].value;
}

JsonNode* JsonNode::member(QStringView name)
{
    // as_const picks the const overload; without it this function would call itself without end.
    // Casting const away is legitimate because the node is not const here.
    return const_cast<JsonNode*>(std::as_const(*this).member(name));
}

// A known name is overwritten in place in both layouts. The returned reference points into the
// member vector and lasts until that vector grows or the node is assigned.
JsonNode& JsonNode::setMember(QString name, JsonNode value)
{
    if (SmallObject* small = std::get_if<SmallObject>(&m_value)) {
        const qsizetype known = JsonMemberIndex::scan<JsonMember>(*small, name);
        if (known >= 0)
            return (*small)[size_t(known)].value = std::move(value);
        if (small->size() < JsonMemberIndex::SmallObject)
            return small->emplace_back(JsonMember{std::move(name), std::move(value)}).value;
        // The members are moved out before m_value is assigned, because that assignment destroys
        // the vector `small` points to; `small` must not be used after it.
        LargeObject large(std::move(*small));
        m_value = std::move(large);
    }
    // std::get throws std::bad_variant_access when the node is not an object.
    Indexed& object = *std::get<LargeObject>(m_value);
    const qsizetype known = object.index.findOrAdd<JsonMember>(object.list, name);
    if (known >= 0)
        return object.list[size_t(known)].value = std::move(value);
    // The append has to follow a findOrAdd that found nothing, so that list and index stay in
    // step.
    return object.list.emplace_back(JsonMember{std::move(name), std::move(value)}).value;
}

namespace {

// The escape JSON.stringify writes for a character, or null when it writes
// the character as it is.
const char* escapeOf(const QString& text, qsizetype i, char (&hex)[7])
{
    const char16_t c = text[i].unicode();
    switch (c) {
    case u'"':
        return "\\\"";
    case u'\\':
        return "\\\\";
    case u'\b':
        return "\\b";
    case u'\f':
        return "\\f";
    case u'\n':
        return "\\n";
    case u'\r':
        return "\\r";
    case u'\t':
        return "\\t";
    default:
        break;
    }
    const bool pairedHigh = QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const bool pairedLow = QChar::isLowSurrogate(c) && i > 0 && text[i - 1].isHighSurrogate();
    if (c >= 0x20 && (!QChar::isSurrogate(c) || pairedHigh || pairedLow))
        return nullptr;
    // Six characters and the terminator fill the buffer exactly. The result points into the
    // caller's buffer, so it must be used before the next call.
    std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(c));
    return hex;
}

void writeString(const QString& text, QString& out)
{
    out += u'"';
    // Plain runs go in whole; a string is mostly plain.
    qsizetype runStart = 0;
    char hex[7];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Surrogates take the slower path through escapeOf, which returns null for a proper pair
        // and so leaves it in the current run.
        if (c >= 0x20 && c != u'"' && c != u'\\' && !QChar::isSurrogate(c))
            continue;
        const char* escape = escapeOf(text, i, hex);
        if (!escape)
            continue;
        // For a"b the quote at 1 flushes "a", writes the escape and sets runStart to 2; the "b"
        // follows after the loop.
        out += QStringView(text).sliced(runStart, i - runStart);
        out += QLatin1String(escape);
        runStart = i + 1;
    }
    out += QStringView(text).sliced(runStart);
    out += u'"';
}

// Recurses once per nesting level, so stack use grows with the depth of the tree.
void write(const JsonNode& node, QString& out)
{
    switch (node.kind()) {
    case JsonNode::Kind::Null:
        out += QLatin1String("null");
        return;
    case JsonNode::Kind::Boolean:
        out += node.boolean() ? QLatin1String("true") : QLatin1String("false");
        return;
    case JsonNode::Kind::Number:
        // The check comes first because numberText would give "NaN" or "Infinity", which JSON does
        // not have.
        out += std::isfinite(node.number()) ? JsonText::numberText(node.number()) : QStringLiteral("null");
        return;
    case JsonNode::Kind::String:
        writeString(node.string(), out);
        return;
    case JsonNode::Kind::Array: {
        out += u'[';
        bool first = true;
        for (const JsonNode& element : node.elements()) {
            // exchange returns the old value, so the comma is left out before the first element
            // alone.
            if (!std::exchange(first, false))
                out += u',';
            write(element, out);
        }
        out += u']';
        return;
    }
    case JsonNode::Kind::Object: {
        out += u'{';
        bool first = true;
        for (const JsonMember& member : node.members()) {
            if (!std::exchange(first, false))
                out += u',';
            writeString(member.name, out);
            out += u':';
            write(member.value, out);
        }
        out += u'}';
        return;
    }
    }
}

} // namespace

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
    // Negative zero compares equal to 0 too, so it is written without a sign.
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
    // The decimal point belongs after digit n: 123.45 is printed as 1.2345e+02, giving digits
    // "12345", k = 5 and n = 3.
    const int n = std::stoi(std::string(sci.substr(ePos + 1))) + 1;

    std::string out = value < 0 ? "-" : "";
    // Whole numbers get zeros up to the point: 100 has digits "1" and n = 3, so two zeros follow.
    if (k <= n && n <= 21) {
        out += digits + std::string(size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, size_t(n)) + '.' + digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        // Small fractions get zeros after the point: 0.05 has n = -1, so one zero stands before
        // the 5. The smallest power written this way is 0.000001, with n = -5.
        out += "0." + std::string(size_t(-n), '0') + digits;
    } else {
        // Scientific layout, without the zero padding to_chars gives exponents: 1.5e-07 has n = -6
        // and becomes "1.5e-7".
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
    // indexOf gives -1 for the letter that is absent, so the larger result is the one present, or
    // -1 when there is no exponent.
    const qsizetype e = std::max(number.indexOf('e'), number.indexOf('E'));
    const QByteArrayView mantissa = e < 0 ? number : number.first(e);
    long long exponent = 0;
    if (e >= 0) {
        QByteArrayView digits = number.sliced(e + 1);
        const bool negative = digits.startsWith('-');
        if (negative || digits.startsWith('+'))
            digits = digits.sliced(1);
        // The cap keeps the next multiplication by ten well inside 64 bits, however many digits
        // the exponent has.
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
        // "123.4e5" finds the 1 at index 0 of three integer digits: 2 + 5 = 7. Behind the point
        // the index already counts the point itself, so "0.05" gives 1 - 3 = -2.
        const qsizetype position = i < integerDigits ? integerDigits - 1 - i : integerDigits - i;
        return exponent + position;
    }
    return std::numeric_limits<long long>::min() / 2; // zero: as small as it gets
}

// The usual number ("245.52", "-3", "1.5e-7") without from_chars: when its
// digits fit in 2^53 and its power of ten in 10^22, both are exact doubles
// and one multiplication or division rounds correctly (Clinger's fast path).
// False for anything else, which from_chars then reads.
bool readSimpleNumber(QLatin1String text, double& out)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto isDigit = [&] {
        return p != end && *p >= '0' && *p <= '9';
    };
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    std::uint64_t mantissa = 0;
    int digitCount = 0;
    int exponent = 0;
    // A long input may wrap the mantissa, which is well defined for unsigned values; the
    // digitCount test below then rejects it. Leading zeros count as digits too.
    for (; isDigit(); ++p, ++digitCount)
        mantissa = mantissa * 10 + std::uint64_t(*p - '0');
    if (digitCount == 0)
        return false;
    if (p != end && *p == '.') {
        const char* fraction = ++p;
        for (; isDigit(); ++p, ++digitCount)
            mantissa = mantissa * 10 + std::uint64_t(*p - '0');
        if (p == fraction)
            return false;
        // "245.52" gives mantissa 24552 and exponent -2, which ends as 24552 / 100.
        exponent = -int(p - fraction);
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negativeExponent = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        const char* digits = p;
        int value = 0;
        // Capped so that the int cannot overflow; a value that large fails the range test below
        // unless the mantissa is rejected first.
        for (; isDigit(); ++p)
            value = std::min(value * 10 + (*p - '0'), 100000);
        if (p == digits)
            return false;
        exponent += negativeExponent ? -value : value;
    }
    // 19 digits cannot overflow the 64 bits.
    if (p != end || digitCount > 19 || mantissa > (std::uint64_t(1) << 53) || exponent < -22 || exponent > 22)
        return false;
    static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // A negative exponent divides by an exact power, because 0.01 and its like have no exact
    // double and would add a second rounding.
    const double value =
        exponent < 0 ? double(mantissa) / Powers[-exponent] : double(mantissa) * Powers[exponent];
    out = negative ? -value : value;
    return true;
}

} // namespace

bool JsonText::readNumber(QStringView text, double& out)
{
    // The byte array must stay alive during the call, as the view passed on does not own its
    // characters.
    const QByteArray latin = text.trimmed().toLatin1();
    return readNumber(QLatin1String(latin), out);
}

bool JsonText::readNumber(QLatin1String latin, double& out)
{
    // from_chars would also take "inf" and "nan".
    const qsizetype first = latin.startsWith(u'-') ? 1 : 0;
    // The size test comes first, so "" and "-" are refused before the character is read.
    if (latin.size() <= first || !(QChar::isDigit(latin[first].unicode()) || latin[first] == u'.'))
        return false;
    if (readSimpleNumber(latin, out))
        return true;
    const char* begin = latin.data();
    const char* end = begin + latin.size();
    const auto result = std::from_chars(begin, end, out, std::chars_format::general);
    // The whole text must be used: "12abc" stops after 12 and is refused. `out` may have been
    // written by then, so it counts only when the result is true.
    if (result.ptr != end)
        return false;
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond double: JavaScript gives Infinity or 0, whichever side of 1
        // the number lies on; its decimal exponent tells which.
        const double magnitude = decimalExponent(QByteArrayView(begin + first, end)) >= 0
                                     ? std::numeric_limits<double>::infinity()
                                     : 0.0;
        out = first ? -magnitude : magnitude;
        return true;
    }
    return result.ec == std::errc();
}
