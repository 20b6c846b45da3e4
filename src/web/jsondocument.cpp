/*
 * Reads and edits one JSON tree through path strings. parsePath turns a path into steps; the read
 * methods follow them with find, which changes nothing, while setters and appends go through
 * place, which may add a null node at the last step for put or appendNode to fill. They all share
 * the root, and load or clear replaces it whole, so a node pointer is used only within one call.
 * JSON text given to an edit is parsed before the tree is touched, so bad input leaves the
 * document as it was.
 */
#include "web/jsondocument.h"

#include <optional>
#include <vector>

namespace {

// One step of a path, kept in both readings because only the node it meets decides which one
// counts: "[0]" holds name "0" and index 0, while "Bid" holds index -1.
struct Step {
    QString name;
    // Set for "[n]" and for a name that is all digits, so "a[0]" and "a.0" agree.
    qsizetype index = -1;
};

// Gives no value for a malformed path but an empty list for the empty path, which names the root;
// callers must keep the two apart. "coins[0].Bid" becomes coins with -1, "0" with 0 and Bid with
// -1.
std::optional<std::vector<Step>> parsePath(const QString& path)
{
    std::vector<Step> steps;
    const auto digitsIndex = [](QStringView text) -> qsizetype {
        // Nine digits keep the index at 999999999 or less, so it fits an int and cannot overflow;
        // a longer run of digits still works as a member name.
        if (text.isEmpty() || text.size() > 9)
            return -1;
        for (QChar c : text) {
            if (c < u'0' || c > u'9')
                return -1;
        }
        return text.toLongLong();
    };
    qsizetype i = 0;
    const qsizetype n = path.size();
    while (i < n) {
        if (path[i] == u'[') {
            ++i;
            if (i < n && (path[i] == u'"' || path[i] == u'\'')) {
                const QChar quote = path[i++];
                QString name;
                while (i < n && path[i] != quote) {
                    // A backslash takes the next character as it is, so a name can hold its own
                    // quote: ['it\'s'] gives it's.
                    if (path[i] == u'\\' && i + 1 < n)
                        ++i;
                    name += path[i++];
                }
                // Here i is on the closing quote, or equal to n when there was none; the first
                // test catches both that and a path ending at the quote.
                if (i + 1 >= n || path[i + 1] != u']')
                    return std::nullopt;
                i += 2;
                steps.push_back({name, digitsIndex(name)});
            } else {
                const qsizetype close = path.indexOf(u']', i);
                if (close < 0)
                    return std::nullopt;
                const QString digits = path.mid(i, close - i);
                const qsizetype index = digitsIndex(digits);
                // Refuses "[]", "[-1]" and "[x]" alike, since a bare bracket takes digits only.
                if (index < 0)
                    return std::nullopt;
                steps.push_back({digits, index});
                i = close + 1;
            }
            continue;
        }
        if (!steps.empty()) {
            // Later names need a dot before them, so "a[0]b" is refused.
            if (path[i] != u'.')
                return std::nullopt;
            ++i;
        }
        const qsizetype start = i;
        while (i < n && path[i] != u'.' && path[i] != u'[' && path[i] != u']')
            ++i;
        // An empty name fails, which covers ".a", "a..b", "a." and "a.[0]".
        if (i == start || (i < n && path[i] == u']'))
            return std::nullopt;
        const QString name = path.mid(start, i - start);
        steps.push_back({name, digitsIndex(name)});
    }
    return steps;
}

// The node's kind picks the reading: "a.0" finds the member named "0" in an object but the first
// element in an array. Other kinds have no children, so a path that goes on past them finds
// nothing.
const JsonNode* child(const JsonNode& node, const Step& step)
{
    if (node.kind() == JsonNode::Kind::Object)
        return node.member(step.name);
    if (node.kind() == JsonNode::Kind::Array && step.index >= 0 &&
        size_t(step.index) < node.elements().size())
        return &node.elements()[size_t(step.index)];
    return nullptr;
}

} // namespace

JsonDocument::JsonDocument()
{
    // A default JsonNode is null, so the root has to be made an object.
    clear();
}

void JsonDocument::clear()
{
    // m_error is left alone: load calls this after a failure, and the message must outlast it.
    m_root = JsonNode::makeOfKind(JsonNode::Kind::Object);
}

bool JsonDocument::load(const QString& text)
{
    // parse writes m_root only once the whole text proved valid, so after a failure the former
    // document is still there until clear drops it.
    if (JsonText::parse(text, m_root, m_error))
        return true;
    clear();
    return false;
}

const JsonNode* JsonDocument::find(const QString& path) const
{
    const auto steps = parsePath(path);
    if (!steps)
        return nullptr;
    const JsonNode* node = &m_root;
    for (const Step& step : *steps) {
        node = child(*node, step);
        if (!node)
            return nullptr;
    }
    return node;
}

// Walks like find but stops one step early, because only the last node may be created: in "{}",
// the path "a" adds a null member, while "a.b" fails and adds nothing. The pointer must be used
// before its container changes again.
JsonNode* JsonDocument::place(const QString& path)
{
    const auto steps = parsePath(path);
    if (!steps)
        return nullptr;
    if (steps->empty())
        return &m_root;
    JsonNode* parent = &m_root;
    for (size_t i = 0; i + 1 < steps->size(); ++i) {
        parent = const_cast<JsonNode*>(child(*parent, (*steps)[i]));
        if (!parent)
            return nullptr;
    }
    const Step& last = steps->back();
    if (parent->kind() == JsonNode::Kind::Object) {
        if (JsonNode* known = parent->member(last.name))
            return known;
        return &parent->setMember(last.name, JsonNode());
    }
    if (parent->kind() == JsonNode::Kind::Array && last.index >= 0) {
        // Only an existing element or the one just past the end: a far index
        // would fill the array with holes (and memory with nothing).
        std::vector<JsonNode>& elements = parent->elements();
        if (size_t(last.index) < elements.size())
            return &elements[size_t(last.index)];
        // With two elements, "[2]" appends a null and "[3]" is refused.
        if (size_t(last.index) == elements.size())
            return &elements.emplace_back();
    }
    return nullptr;
}

JsonDocument::Type JsonDocument::type(const QString& path) const
{
    const JsonNode* node = find(path);
    if (!node)
        return Type::Missing;
    switch (node->kind()) {
    case JsonNode::Kind::Null:
        return Type::Null;
    case JsonNode::Kind::Boolean:
        return Type::Boolean;
    case JsonNode::Kind::Number:
        return Type::Number;
    case JsonNode::Kind::String:
        return Type::String;
    case JsonNode::Kind::Array:
        return Type::Array;
    case JsonNode::Kind::Object:
        return Type::Object;
    }
    return Type::Missing;
}

QString JsonDocument::typeName(const QString& path) const
{
    switch (type(path)) {
    case Type::Missing:
        return QStringLiteral("undefined");
    case Type::Boolean:
        return QStringLiteral("boolean");
    case Type::Number:
        return QStringLiteral("number");
    case Type::String:
        return QStringLiteral("string");
    case Type::Null:
    case Type::Array:
    case Type::Object:
        break;
    }
    return QStringLiteral("object");
}

bool JsonDocument::isNull(const QString& path) const
{
    const JsonNode* node = find(path);
    return !node || node->kind() == JsonNode::Kind::Null;
}

// Missing, null and an empty string all come out as empty text; type tells them apart.
QString JsonDocument::value(const QString& path) const
{
    const JsonNode* node = find(path);
    if (!node)
        return {};
    switch (node->kind()) {
    case JsonNode::Kind::Null:
        return {};
    case JsonNode::Kind::Boolean:
        return node->boolean() ? QStringLiteral("true") : QStringLiteral("false");
    case JsonNode::Kind::Number:
        return JsonText::numberText(node->number());
    case JsonNode::Kind::String:
        return node->string();
    case JsonNode::Kind::Array:
    case JsonNode::Kind::Object:
        break;
    }
    return JsonText::serialize(*node);
}

double JsonDocument::number(const QString& path, bool* ok) const
{
    const JsonNode* node = find(path);
    double result = 0;
    bool good = false;
    if (node && node->kind() == JsonNode::Kind::Number) {
        result = node->number();
        good = true;
    } else if (node && node->kind() == JsonNode::Kind::String) {
        good = JsonText::readNumber(node->string(), result);
        // Drops whatever the failed read left in result, so failure yields 0; only ok tells that
        // from a real zero.
        if (!good)
            result = 0;
    }
    if (ok)
        *ok = good;
    return result;
}

QString JsonDocument::jsonText(const QString& path) const
{
    const JsonNode* node = find(path);
    return node ? JsonText::serialize(*node) : QString();
}

int JsonDocument::count(const QString& path) const
{
    const JsonNode* node = find(path);
    if (!node || (node->kind() != JsonNode::Kind::Object && node->kind() != JsonNode::Kind::Array))
        return -1;
    return int(node->kind() == JsonNode::Kind::Object ? node->members().size() : node->elements().size());
}

QStringList JsonDocument::memberNames(const QString& path) const
{
    const JsonNode* node = find(path);
    QStringList names;
    if (node && node->kind() == JsonNode::Kind::Object) {
        names.reserve(qsizetype(node->members().size()));
        for (const JsonMember& member : node->members())
            names.append(member.name);
    } else if (node && node->kind() == JsonNode::Kind::Array) {
        names.reserve(qsizetype(node->elements().size()));
        // Positions serve as names because a path accepts them after a dot, as in "result.0".
        for (size_t i = 0; i < node->elements().size(); ++i)
            names.append(QString::number(i));
    }
    return names;
}

// Replaces the whole subtree at the path. The empty path replaces the root, which can then be of
// any kind.
bool JsonDocument::put(const QString& path, JsonNode value)
{
    JsonNode* node = place(path);
    if (!node)
        return false;
    *node = std::move(value);
    return true;
}

bool JsonDocument::setText(const QString& path, const QString& text)
{
    return put(path, JsonNode::makeString(text));
}

bool JsonDocument::setValue(const QString& path, const QString& json)
{
    JsonNode parsed;
    QString error;
    // The order matters: put may create a member, so it must not run for a bad text. The parse
    // error is dropped, and errorText() keeps speaking of the last load.
    return JsonText::parse(json, parsed, error) && put(path, std::move(parsed));
}

bool JsonDocument::setNull(const QString& path)
{
    return put(path, JsonNode());
}

bool JsonDocument::newArray(const QString& path)
{
    return put(path, JsonNode::makeOfKind(JsonNode::Kind::Array));
}

bool JsonDocument::appendNode(const QString& path, JsonNode value)
{
    JsonNode* node = place(path);
    if (!node)
        return false;
    // A place just created arrives as null and becomes an array here; an existing string or object
    // is discarded the same way.
    if (node->kind() != JsonNode::Kind::Array)
        *node = JsonNode::makeOfKind(JsonNode::Kind::Array);
    node->elements().push_back(std::move(value));
    return true;
}

bool JsonDocument::append(const QString& path, const QString& json)
{
    JsonNode parsed;
    QString error;
    return JsonText::parse(json, parsed, error) && appendNode(path, std::move(parsed));
}

bool JsonDocument::appendText(const QString& path, const QString& text)
{
    return appendNode(path, JsonNode::makeString(text));
}

bool JsonDocument::remove(const QString& path, int index)
{
    // Uses find, not place, so that a failed removal creates nothing.
    JsonNode* node = const_cast<JsonNode*>(find(path));
    if (!node || node->kind() != JsonNode::Kind::Array || index < 0 ||
        size_t(index) >= node->elements().size())
        return false;
    // Later elements move down by one, so several removals by index should go from the highest
    // down.
    node->elements().erase(node->elements().begin() + index);
    return true;
}
