/*
 * Loads Qt's Chinese translation and installs it in the application object, which must exist by
 * then and owns the translator as its parent.
 */
#include "console/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool loadQtChineseTexts()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    // "qt_zh_CN" pulls in qtbase and qtmultimedia, whichever are installed.
    if (!translator->load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
