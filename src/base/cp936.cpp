#include "base/cp936.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string_view>
#include <utility>

namespace {

// One converter per direction and thread: iconv_t is not thread-safe, and
// opening one per call costs more than the conversion of a short line.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle() const { return m_cd; }
    void reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_cd;
};

Converter& encoder()
{
    thread_local Converter converter("CP936", "UTF-8");
    return converter;
}

Converter& decoder()
{
    thread_local Converter converter("UTF-8", "CP936");
    return converter;
}

bool isAscii(const char* data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    }
    return true;
}

// Length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
int utf8Length(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Runs iconv over the whole input; onBad is called at each byte iconv refuses
// and returns how many input bytes to skip and what to write instead.
template <typename OnBad> QByteArray convert(Converter& converter, const char* in, size_t inLeft, OnBad onBad)
{
    QByteArray out;
    if (!converter.valid())
        return out;
    converter.reset();
    // CP936 -> UTF-8 grows by at most 3/2, UTF-8 -> CP936 never grows.
    out.resize(static_cast<qsizetype>(inLeft * 2 + 16));
    char* inPtr = const_cast<char*>(in);
    size_t outUsed = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + outUsed;
        size_t outLeft = static_cast<size_t>(out.size()) - outUsed;
        const size_t rc = iconv(converter.handle(), &inPtr, &inLeft, &outPtr, &outLeft);
        outUsed = static_cast<size_t>(outPtr - out.data());
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ (not convertible) or EINVAL (cut off at the end).
        const auto [skip, replacement] = onBad(static_cast<unsigned char>(*inPtr), inLeft);
        const size_t take = std::min(skip, inLeft);
        inPtr += take;
        inLeft -= take;
        if (outUsed + replacement.size() + 16 > static_cast<size_t>(out.size()))
            out.resize(out.size() * 2 + static_cast<qsizetype>(replacement.size()));
        memcpy(out.data() + outUsed, replacement.data(), replacement.size());
        outUsed += replacement.size();
        converter.reset();
    }
    out.truncate(static_cast<qsizetype>(outUsed));
    return out;
}

} // namespace

namespace Cp936 {

QByteArray encode(QStringView text)
{
    const QByteArray utf8 = text.toUtf8(); // lone surrogates become U+FFFD, then "?"
    if (isAscii(utf8.constData(), utf8.size()))
        return utf8;
    return convert(encoder(), utf8.constData(), static_cast<size_t>(utf8.size()),
                   [](unsigned char lead, size_t) {
                       return std::pair<size_t, std::string_view>(utf8Length(lead), "?");
                   });
}

QString decode(QByteArrayView bytes)
{
    if (isAscii(bytes.data(), bytes.size()))
        return QString::fromLatin1(bytes.data(), bytes.size());
    const QByteArray utf8 =
        convert(decoder(), bytes.data(), static_cast<size_t>(bytes.size()), [](unsigned char, size_t) {
            return std::pair<size_t, std::string_view>(1, "\xEF\xBF\xBD"); // U+FFFD
        });
    return QString::fromUtf8(utf8);
}

} // namespace Cp936
