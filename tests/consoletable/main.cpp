#include "tst_rigtablemodel.h"
#include "tst_tabletexts.h"
#include "tst_tablewindow.h"

#include <QApplication>
#include <QTest>

namespace {

// Test functions named on the command line pick the classes that run; with
// none named, all run.
bool hasAskedFunction(const QMetaObject& meta, int argc, char** argv)
{
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith('-') || (i > 1 && QByteArray(argv[i - 1]).startsWith('-') && !arg.contains('(')))
            continue;
        named = true;
        const QByteArray function = arg.split(':').first() + "()";
        if (meta.indexOfMethod(function.constData()) >= 0)
            return true;
    }
    return !named;
}

} // namespace

// One executable for the rig table's tests; each class runs in turn.
int main(int argc, char** argv)
{
    // The window opens at its designed size on an operator's screen, not on
    // the offscreen platform's default 800 × 600.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + RIGMON_OFFSCREEN_CONFIG);
    QApplication app(argc, argv);
    RigTableModelTest model;
    TableTextsTest texts;
    TableWindowTest window;
    int failures = 0;
    for (QObject* test : std::initializer_list<QObject*>{&model, &texts, &window}) {
        if (hasAskedFunction(*test->metaObject(), argc, argv))
            failures += QTest::qExec(test, argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
