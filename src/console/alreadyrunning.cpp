#include "console/alreadyrunning.h"

#include "console/consoletexts.h"
#include "console/singleinstance.h"

#include <QCoreApplication>
#include <QMessageBox>

QMessageBox* showAlreadyRunning(SingleInstance& instance)
{
    auto* box = new QMessageBox(QMessageBox::Warning, ConsoleTexts::AutostartName,
                                ConsoleTexts::AlreadyRunning, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("消息_已运行"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    QObject::connect(
        &instance, &SingleInstance::notifyFinished, qApp, [] { QCoreApplication::exit(3); },
        Qt::QueuedConnection);
    QObject::connect(box, &QMessageBox::finished, &instance, [&instance] { instance.notifyRunning(); });
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}
