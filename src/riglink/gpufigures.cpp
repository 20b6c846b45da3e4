#include "riglink/gpufigures.h"

#include <charconv>
#include <cmath>

// The three patterns are read by hand: at 10,000 rigs reporting every ten
// seconds the regular-expression engine's per-match objects cost more than
// everything else a report costs. The readers find exactly the matches
// the patterns would (tests compare them on random texts).

namespace GpuText {

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

qsizetype skipDigits(QStringView text, qsizetype from)
{
    while (from < text.size() && isDigit(text[from]))
        ++from;
    return from;
}

// A decimal number as the patterns capture it; QString::toDouble costs more
// than finding it.
bool readNumber(QStringView number, double& value)
{
    char bytes[64];
    if (number.isEmpty() || number.size() > qsizetype(sizeof bytes))
        return false;
    for (qsizetype i = 0; i < number.size(); ++i) {
        const char16_t c = number[i].unicode();
        if (c > 0x7f)
            return false;
        bytes[i] = char(c);
    }
    const char* end = bytes + number.size();
    const auto [stop, error] = std::from_chars(bytes, end, value);
    return error == std::errc() && stop == end && std::isfinite(value);
}

// Sets the figure of GPU gpu when number is one; the list grows to hold it.
void put(GpuFigures& figures, int gpu, GpuNumber GpuFigure::*which, QStringView whole, QStringView number)
{
    double value = 0;
    if (!readNumber(number, value))
        return;
    if (figures.size() <= gpu)
        figures.resize(gpu + 1);
    GpuNumber& n = figures[gpu].*which;
    n.value = value;
    n.at = std::uint32_t(number.data() - whole.data());
    n.length = std::uint8_t(number.size()); // readNumber takes 64 characters at most
}

// "<lead>(\d*.\d*)<unit>" (or, with orDigitsOnly, "<lead>(\d*.\d*|\d*)<unit>")
// matched at the lead character `at`: the captured text, or a null view.
// The greedy first \d* gives way one digit at a time, so the capture is
// either digits, any one character (a code point, not a line feed) and
// digits, or, when that fails, the first run of digits alone.
QStringView matchAt(QStringView text, qsizetype at, QStringView unit, bool orDigitsOnly, qsizetype& end)
{
    const qsizetype first = at + 1;
    const qsizetype digitsEnd = skipDigits(text, first);
    if (digitsEnd < text.size() && text[digitsEnd] != u'\n') {
        qsizetype afterAny = digitsEnd + 1;
        if (text[digitsEnd].isHighSurrogate() && afterAny < text.size() && text[afterAny].isLowSurrogate())
            ++afterAny;
        const qsizetype secondEnd = skipDigits(text, afterAny);
        if (text.sliced(secondEnd).startsWith(unit)) {
            end = secondEnd + unit.size();
            return text.sliced(first, secondEnd - first);
        }
    }
    // Digits alone: the any-character is the run's last digit, or the run is
    // the whole capture of the second alternative.
    if ((digitsEnd > first || orDigitsOnly) && text.sliced(digitsEnd).startsWith(unit)) {
        end = digitsEnd + unit.size();
        return text.sliced(first, digitsEnd - first);
    }
    return {};
}

void readRates(GpuFigures& figures, QStringView text, QChar lead, QStringView unit, bool orDigitsOnly)
{
    int gpu = 0;
    for (qsizetype at = text.indexOf(lead); at >= 0 && gpu < MaxGpus; at = text.indexOf(lead, at)) {
        qsizetype end = at + 1;
        const QStringView number = matchAt(text, at, unit, orDigitsOnly, end);
        if (number.isNull()) {
            ++at;
            continue;
        }
        put(figures, gpu++, &GpuFigure::hashrate, text, number);
        at = end;
    }
}

void readTemperatures(GpuFigures& figures, QStringView text)
{
    // "(\d*)℃": the digits right before each ℃, maybe none.
    int gpu = 0;
    for (qsizetype at = text.indexOf(u'℃'); at >= 0 && gpu < MaxGpus; at = text.indexOf(u'℃', at + 1)) {
        qsizetype first = at;
        while (first > 0 && isDigit(text[first - 1]))
            --first;
        put(figures, gpu++, &GpuFigure::temperature, text, text.sliced(first, at - first));
    }
}

} // namespace

GpuFigures read(QStringView gpuText, QStringView unit)
{
    GpuFigures figures;
    readTemperatures(figures, gpuText);
    if (unit == u"H/s")
        readRates(figures, gpuText, u'：', u"H/s", true);
    else if (unit == u"Mh/s")
        readRates(figures, gpuText, u',', u"Mh/s", false);
    figures.squeeze(); // held per rig for as long as the text stands
    return figures;
}

} // namespace GpuText
