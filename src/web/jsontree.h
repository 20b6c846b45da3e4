#pragma once

#include "web/jsonmemberindex.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <variant>
#include <vector>

struct JsonMember;

// A parsed JSON value that keeps object members in document order (a
// QJsonObject sorts them), so member names and serialised text come out as
// the service wrote them.
//
// A node is 32 bytes: most of a large answer is numbers and short strings,
// and their nodes are most of the memory (and time) a parse takes.
class JsonNode {
public:
    // In the order of the alternatives of m_value (the last two are objects).
    enum class Kind { Null, Boolean, Number, String, Array, Object };

    JsonNode() = default;
    JsonNode(const JsonNode&) = default;
    JsonNode& operator=(const JsonNode&) = default;
    // A node moved from is null.
    JsonNode(JsonNode&& other) noexcept;
    JsonNode& operator=(JsonNode&& other) noexcept;

    static JsonNode makeBoolean(bool value);
    static JsonNode makeNumber(double value);
    static JsonNode makeString(QString text);
    // False, 0, "", an empty array or an empty object.
    static JsonNode makeOfKind(Kind kind);
    static JsonNode makeArray(std::vector<JsonNode> elements);
    // An object of members in this order; a repeated name keeps its first
    // place and takes the last value, as JSON.parse does.
    static JsonNode makeObject(std::vector<JsonMember> members);

    Kind kind() const { return Kind(std::min(m_value.index(), size_t(Kind::Object))); }
    // The value of a Boolean, Number or String; false, 0 or empty for others.
    bool boolean() const;
    double number() const;
    const QString& string() const;

    // An array's elements; empty for anything else.
    const std::vector<JsonNode>& elements() const;
    // The same, to change (arrays only).
    std::vector<JsonNode>& elements() { return std::get<Elements>(m_value); }

    // An object's members in document order; empty for anything else.
    const std::vector<JsonMember>& members() const;
    // The value of a member, or null when there is none (objects only).
    const JsonNode* member(QStringView name) const;
    JsonNode* member(QStringView name);
    // Sets a member: a known name keeps its place and takes the new value, a
    // new one goes last (objects only). Returns the member's value.
    JsonNode& setMember(QString name, JsonNode value);

private:
    using Elements = std::vector<JsonNode>;
    // A small object is only its members, held right here: one allocation,
    // and scanning a few names beats any index.
    using SmallObject = std::vector<JsonMember>;
    // A large one keeps them with their index behind a pointer, so that a
    // node stays at 32 bytes; copying the node copies them.
    struct Indexed {
        std::vector<JsonMember> list;
        // Changed with list, so it always matches it.
        JsonMemberIndex index;
    };
    class LargeObject {
    public:
        // In jsontree.cpp, where JsonMember is complete (clang reads the body here).
        explicit LargeObject(std::vector<JsonMember> list);
        LargeObject(const LargeObject& other) : m_members(std::make_unique<Indexed>(*other.m_members)) {}
        LargeObject(LargeObject&&) noexcept = default;
        LargeObject& operator=(const LargeObject& other)
        {
            m_members = std::make_unique<Indexed>(*other.m_members);
            return *this;
        }
        LargeObject& operator=(LargeObject&&) noexcept = default;
        Indexed& operator*() const { return *m_members; }
        Indexed* operator->() const { return m_members.get(); }

    private:
        std::unique_ptr<Indexed> m_members;
    };

    std::variant<std::monostate, bool, double, QString, Elements, SmallObject, LargeObject> m_value;
};

struct JsonMember {
    QString name;
    JsonNode value;
};

namespace JsonText {

// Nesting deeper than this is refused, so no text can exhaust the stack.
constexpr int MaxDepth = 512;

// Parses a whole JSON text (RFC 8259; a leading byte-order mark is allowed).
// On failure returns false and sets `error` to the reason and the character
// position; `out` is left untouched.
bool parse(QStringView text, JsonNode& out, QString& error);

// JSON.stringify without white space: members in order, "null" for numbers
// that JSON cannot hold.
QString serialize(const JsonNode& node);

// A number as JavaScript writes it ("1.5", "100", "1e+21", "1e-7").
QString numberText(double value);

// A JavaScript-style number read from text ("12.5", " 3e2 "); false when the
// text is not a number.
bool readNumber(QStringView text, double& out);
// The same for text already in Latin-1, without blanks around it.
bool readNumber(QLatin1String text, double& out);

} // namespace JsonText
