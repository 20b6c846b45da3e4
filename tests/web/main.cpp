/*
 * Runs five test objects one after another in a single process and returns the sum of their
 * failures as the exit code. Arguments are sorted out per object first, because QTest::qExec
 * rejects a test function that its object lacks. An object gets a list that suits it or an empty
 * one, which makes main() pass over it.
 */
#include "webtests.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// The command line for one test class: every option, and of the test
// functions named ("name" or "name:row") only those the class has. Empty
// when functions were named and none is the class's.
QList<QByteArray> argumentsFor(const QObject& test, int argc, char** argv)
{
    // Options followed by a value. Without this list the value in "-o out.txt" would count as a
    // function name, and no class would run.
    static const QList<QByteArray> withValue = {"-o",          "-maxwarnings", "-eventdelay", "-keydelay",
                                                "-mousedelay", "-repeat",      "-seed",       "-platform"};
    QList<QByteArray> args{argv[0]};
    bool named = false;
    bool mine = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (withValue.contains(arg) && i + 1 < argc) {
            args << arg << argv[++i];
        } else if (arg.startsWith('-')) {
            args << arg;
        } else {
            named = true;
            if (test.metaObject()->indexOfMethod(arg.split(':').first() + "()") >= 0) {
                args << arg;
                mine = true;
            }
        }
    }
    return named && !mine ? QList<QByteArray>() : args;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<QObject>> tests;
    tests.emplace_back(newPatternTest());
    tests.emplace_back(newJsonDocumentTest());
    tests.emplace_back(newUnescapeTest());
    tests.emplace_back(newWebRequestTest());
    tests.emplace_back(newWebClientTest());

    int failures = 0;
    for (const auto& test : tests) {
        QList<QByteArray> args = argumentsFor(*test, argc, argv);
        if (args.isEmpty())
            continue;
        // Points into the buffers of args, which must stay unchanged until qExec returns.
        std::vector<char*> pointers;
        for (QByteArray& arg : args)
            pointers.push_back(arg.data());
        failures += QTest::qExec(test.get(), int(pointers.size()), pointers.data());
    }
    return failures;
}
