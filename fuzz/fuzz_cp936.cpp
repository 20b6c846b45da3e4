// CP936 text: Cp936::decode and Cp936::encode. Input: bytes (as a file in
// CP936 holds them), and the same bytes taken as UTF-16 text.
//
// Properties:
//  - decoding never fails and never gives more characters than bytes; ASCII
//    stays as it is;
//  - decode -> encode -> decode is stable after one round: the second round
//    gives the same text and the same bytes as the first;
//  - encoding gives one character back per character of the text (a
//    surrogate pair counting as one): itself or "?" for one CP936 lacks.

#include "fuzzcheck.h"

#include "base/cp936.h"

#include <QString>

#include <cstdint>
#include <cstring>

namespace {

bool isAscii(const QByteArray& bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Code points of the text, a lone surrogate counting as one.
qsizetype codePoints(const QString& text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return n;
}

void checkEncode(const QString& text)
{
    const QByteArray bytes = Cp936::encode(text);
    const QString back = Cp936::decode(bytes);
    FUZZ_CHECK(back.size() == codePoints(text));
    FUZZ_CHECK(!back.contains(QChar::ReplacementCharacter)); // CP936 has no U+FFFD: "?"
    qsizetype i = 0;
    for (QChar c : back) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        FUZZ_CHECK(c == u'?' || (!pair && c == text[i]));
        i += pair ? 2 : 1;
    }
    // What came back once comes back the same.
    FUZZ_CHECK(Cp936::encode(back) == bytes);
    FUZZ_CHECK(Cp936::decode(Cp936::encode(back)) == back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = Cp936::decode(bytes);
    FUZZ_CHECK(text.size() <= bytes.size());
    if (isAscii(bytes))
        FUZZ_CHECK(text == QString::fromLatin1(bytes));
    const QByteArray once = Cp936::encode(text);
    const QString twice = Cp936::decode(once);
    FUZZ_CHECK(Cp936::encode(twice) == once);
    FUZZ_CHECK(Cp936::decode(Cp936::encode(twice)) == twice);
    checkEncode(text);

    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, std::size_t(units.size()) * 2);
    checkEncode(units);
    return 0;
}
