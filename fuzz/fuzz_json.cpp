// The JSON reader and writer: JsonText::parse, JsonText::serialize,
// JsonText::numberText, JsonText::readNumber and JsonDocument::load.
// Input: a JSON text (UTF-8); its first eight bytes are also read as a double.
//
// Properties:
//  - a text that parses serialises to a text that parses again and
//    serialises the same (the writer's output is a fixed point);
//  - a text that does not parse gives a reason and leaves the target as it was;
//  - JsonDocument::load agrees with parse: the same serialisation on
//    success, an empty object and a reason on failure;
//  - a finite number written as JavaScript writes it reads back as exactly
//    that number.

#include "fuzzcheck.h"

#include "web/jsondocument.h"
#include "web/jsontree.h"

#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    JsonNode node;
    QString error;
    FUZZ_CHECK(JsonText::parse(QStringLiteral("[\"untouched\"]"), node, error));
    const QString untouched = JsonText::serialize(node);
    const bool parsed = JsonText::parse(text, node, error);
    JsonDocument document;
    FUZZ_CHECK(document.load(text) == parsed);
    if (!parsed) {
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(JsonText::serialize(node) == untouched);
        FUZZ_CHECK(!document.errorText().isEmpty());
        FUZZ_CHECK(document.serialize() == QStringLiteral("{}"));
    } else {
        const QString once = JsonText::serialize(node);
        JsonNode again;
        QString againError;
        FUZZ_CHECK(JsonText::parse(once, again, againError));
        FUZZ_CHECK(JsonText::serialize(again) == once);
        FUZZ_CHECK(document.errorText().isEmpty());
        FUZZ_CHECK(document.serialize() == once);
        FUZZ_CHECK(document.jsonText(QString()) == once);
    }

    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        const QString written = JsonText::numberText(value);
        double read = 0;
        if (std::isfinite(value)) {
            FUZZ_CHECK(JsonText::readNumber(written, read));
            FUZZ_CHECK(read == value);
            FUZZ_CHECK(std::signbit(read) == std::signbit(value) || value == 0);
        }
    }
    return 0;
}
