#pragma once

#include "web/jsontree.h"

#include <QString>
#include <QStringList>

// One JSON document, read and edited by JavaScript-style paths: member names
// joined by "." and array indexes in brackets, from the root ("rates.CNY",
// "coins.Zcash.nethash", "result[0].Bid", "[2]"). A member whose name holds
// ".", "[" or "]" is written ["na.me"]. The empty path is the document itself.
// The text is parsed as data; nothing in it is ever run.
//
// Reads of a path that holds nothing (or is not a valid path) give Missing,
// an empty text, -1 or false, never an error. Edits return false when the
// place cannot take a value: its parent is missing or no object or array, an
// index lies beyond the end of its array, or the path is not valid.
class JsonDocument {
public:
    enum class Type { Missing, Null, Boolean, Number, String, Array, Object };

    // A new document is an empty object ("{}").
    JsonDocument();

    // Parses a JSON text into the document. On failure returns false, keeps an
    // empty object (so nothing stale is read) and errorText() says where.
    bool load(const QString& text);
    const QString& errorText() const { return m_error; }
    void clear();

    Type type(const QString& path) const;
    // JavaScript's typeof: "string", "number", "boolean", "object" (also for
    // null and arrays) or "undefined".
    QString typeName(const QString& path) const;
    // Null or missing.
    bool isNull(const QString& path) const;

    // The value as text: a string as it is, a number as JavaScript writes it,
    // "true"/"false", the JSON text of an object or array; empty for null and
    // missing values.
    QString value(const QString& path) const;
    // A number, or a string that holds one (services send prices both ways).
    double number(const QString& path, bool* ok = nullptr) const;
    // The JSON text of the value (JSON.stringify); empty when missing.
    QString jsonText(const QString& path) const;
    // Members of an object or elements of an array; -1 for anything else.
    int count(const QString& path) const;
    // Member names of an object in document order; "0", "1", ... of an array.
    QStringList memberNames(const QString& path) const;

    bool setText(const QString& path, const QString& text);
    // Puts the value of a JSON text there; false when the text is not JSON.
    bool setValue(const QString& path, const QString& json);
    bool setNull(const QString& path);
    bool newArray(const QString& path);
    // Adds the value of a JSON text at the end of the array there; a place
    // that holds no array gets a new one first.
    bool append(const QString& path, const QString& json);
    bool appendText(const QString& path, const QString& text);
    // Takes one element out of the array there; false when there is none.
    bool remove(const QString& path, int index);

    // The whole document as JSON text.
    QString serialize() const { return JsonText::serialize(m_root); }

private:
    const JsonNode* find(const QString& path) const;
    // The node at the path, created (as null) when its parent can take it.
    JsonNode* place(const QString& path);
    bool put(const QString& path, JsonNode value);
    bool appendNode(const QString& path, JsonNode value);

    JsonNode m_root;
    QString m_error;
};
