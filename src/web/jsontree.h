#pragma once

#include <QString>

#include <vector>

// A parsed JSON value that keeps object members in document order (a
// QJsonObject sorts them), so member names and serialised text come out as
// the service wrote them.
struct JsonNode {
    enum class Kind { Null, Boolean, Number, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    QString string;
    // Object: member names; children holds their values in the same order.
    std::vector<QString> names;
    // Array elements, or object member values.
    std::vector<JsonNode> children;

    static JsonNode makeString(const QString& text)
    {
        JsonNode node;
        node.kind = Kind::String;
        node.string = text;
        return node;
    }
    static JsonNode makeOfKind(Kind kind)
    {
        JsonNode node;
        node.kind = kind;
        return node;
    }

    // The value of a member, or null when there is none (objects only).
    const JsonNode* member(QStringView name) const;
    JsonNode* member(QStringView name);
    // Sets a member: a known name keeps its place, a new one goes last.
    void setMember(const QString& name, JsonNode value);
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

} // namespace JsonText
