// The JSON reader behind JsonDocument against Qt's QJsonDocument on answers
// as large as a price service may send (8 MiB by default) in several shapes,
// plus the 40,000-member object that once took seconds. For each shape:
// parse, serialise, and (for objects) reading every member by its path.
// Prints the median of several runs of each and our time over Qt's.
//
// JsonDocument::load takes the text already decoded (a QString), fromJson
// the UTF-8 bytes; the decode is shown on its own so the two can be added.
//
//   bench_json [MiB] [runs] [shape]   (only shapes whose name holds `shape`)

#include "web/jsondocument.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

struct Shape {
    const char* name;
    QByteArray json;
};

// Appends pieces made by `piece(i)` inside `open`/`close` until `bytes` is reached.
QByteArray grow(qsizetype bytes, const char* open, const char* close,
                const std::function<QByteArray(int)>& piece)
{
    QByteArray out(open);
    out.reserve(bytes + 256);
    for (int i = 0; out.size() < bytes; ++i) {
        if (i > 0)
            out += ',';
        out += piece(i);
    }
    return out + close;
}

QByteArray memberName(int i)
{
    return "\"m" + QByteArray::number(i) + '"';
}

std::vector<Shape> shapes(qsizetype bytes)
{
    std::vector<Shape> list;
    // The shape that once took seconds: 40,000 members with short numbers.
    QByteArray attack("{");
    for (int i = 0; i < 40000; ++i)
        attack += (i ? "," : "") + memberName(i) + ':' + QByteArray::number(100000 + i * 7);
    list.push_back({"object, 40,000 members", attack + '}'});
    list.push_back({"one object, many members", grow(bytes, "{", "}", [](int i) {
                        return memberName(i) + ":{\"p\":" + QByteArray::number(i * 0.25) + '}';
                    })});
    // Every name twice: the second value replaces the first in its place.
    list.push_back({"one object, every name twice", grow(bytes, "{", "}", [](int i) {
                        return memberName(i / 2) + ':' + QByteArray::number(i);
                    })});
    list.push_back({"array of small objects", grow(bytes, "[", "]", [](int i) {
                        return "{\"id\":" + QByteArray::number(i) + ",\"coin\":\"" + (i % 3 ? "ETH" : "ZEC") +
                               "\",\"price\":" + QByteArray::number(245.52 + i % 97) +
                               ",\"ok\":" + (i % 2 ? "true" : "false") + ",\"pool\":null}";
                    })});
    list.push_back({"long strings with escapes", grow(bytes, "[", "]", [](int i) {
                        QByteArray text = "\"";
                        while (text.size() < 64 * 1024)
                            text += "rig " + QByteArray::number(i) +
                                    " said \\\"ok\\\"\\n\\t\\u4e2d\\u6587 中文 \\/path\\\\to ";
                        return text + '"';
                    })});
    list.push_back({"many numbers", grow(bytes, "[", "]", [](int i) {
                        switch (i % 4) {
                        case 0:
                            return QByteArray::number(i);
                        case 1:
                            return QByteArray::number(-i * 0.001234, 'g', 12);
                        case 2:
                            return QByteArray::number(i * 1.5e17, 'g', 17);
                        default:
                            return QByteArray::number(i * 3.25e-9, 'e', 6);
                        }
                    })});
    return list;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Medians {
    double ours;
    double qt;
};

// Median times of our work and Qt's, run in turns so that both meet the same
// machine (and heap); `after` runs untimed after each.
Medians compare(
    int runs, const std::function<void()>& ours, const std::function<void()>& qt,
    const std::function<void()>& after = [] {})
{
    std::vector<double> oursTimes, qtTimes;
    for (int run = 0; run < runs; ++run) {
        for (auto [work, times] : {std::pair{&ours, &oursTimes}, std::pair{&qt, &qtTimes}}) {
            QElapsedTimer timer;
            timer.start();
            (*work)();
            times->push_back(timer.nsecsElapsed() / 1e6);
            after();
        }
    }
    return {median(oursTimes), median(qtTimes)};
}

void row(const char* shape, const char* what, double ours, double qt)
{
    std::printf("%-30s %-22s %9.2f %9.2f %7.2f\n", shape, what, ours, qt, ours / qt);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double mib = argc > 1 ? std::max(0.01, std::atof(argv[1])) : 8;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::printf("JSON reader against QJsonDocument, %.1f MiB per shape, median of %d runs, ms;\n"
                "ratio: ours over Qt's (below 1: ours is faster)\n\n",
                mib, runs);
    std::printf("%-30s %-22s %9s %9s %7s\n", "shape", "operation", "ours", "Qt", "ratio");

    const char* only = argc > 3 ? argv[3] : "";
    for (const Shape& shape : shapes(qsizetype(mib * 1024 * 1024))) {
        if (!std::strstr(shape.name, only))
            continue;
        const QString text = QString::fromUtf8(shape.json);
        std::printf("%-30s %.2f MB, %lld characters\n", shape.name, shape.json.size() / 1e6,
                    static_cast<long long>(text.size()));

        // Both must read the same document, or the times compare nothing.
        JsonDocument ours;
        QJsonParseError qtError;
        const QJsonDocument qt = QJsonDocument::fromJson(shape.json, &qtError);
        if (!ours.load(text) || qtError.error != QJsonParseError::NoError) {
            std::printf("  not read: ours \"%s\", Qt \"%s\"\n", qPrintable(ours.errorText()),
                        qPrintable(qtError.errorString()));
            return 1;
        }
        const int qtCount = qt.isObject() ? int(qt.object().size()) : int(qt.array().size());
        if (ours.count(QString()) != qtCount) {
            std::printf("  ours has %d members or elements, Qt %d\n", ours.count(QString()), qtCount);
            return 1;
        }

        JsonDocument target;
        QJsonDocument qtTarget;
        const Medians parse = compare(
            runs, [&] { target.load(text); }, [&] { qtTarget = QJsonDocument::fromJson(shape.json); },
            [&] {
                target.clear();
                qtTarget = {};
            });
        row("", "parse", parse.ours, parse.qt);
        std::vector<double> decode;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            const QString decoded = QString::fromUtf8(shape.json);
            decode.push_back(timer.nsecsElapsed() / 1e6);
        }
        row("", "UTF-8 decode + parse", median(decode) + parse.ours, parse.qt);

        QString written;
        QByteArray qtWritten;
        const Medians serialize = compare(
            runs, [&] { written = ours.serialize(); },
            [&] { qtWritten = qt.toJson(QJsonDocument::Compact); });
        row("", "serialise", serialize.ours, serialize.qt);

        if (qt.isObject()) {
            // A caller that walks the member names and reads each by its path.
            const QJsonObject object = qt.object();
            QStringList paths;
            for (const QString& name : ours.memberNames(QString()))
                paths.append(ours.type(name) == JsonDocument::Type::Object ? name + QLatin1String(".p")
                                                                           : name);
            double sum = 0;
            const Medians lookup = compare(
                runs,
                [&] {
                    for (const QString& path : paths)
                        sum += ours.number(path);
                },
                [&] {
                    for (auto member = object.begin(); member != object.end(); ++member) {
                        const QJsonValue value = object.value(member.key());
                        sum += value.isObject() ? value.toObject().value(QLatin1String("p")).toDouble()
                                                : value.toDouble();
                    }
                });
            row("", "every member by path", lookup.ours, lookup.qt);
            if (sum == 0.123) // keeps the reads from being optimised away
                std::printf("-\n");
        }
    }
    return 0;
}
