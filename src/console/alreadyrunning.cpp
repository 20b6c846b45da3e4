/*
 * Shows a message box without blocking and returns it; the box deletes itself on close, so the
 * caller must not keep the pointer beyond that.
 */
#include "console/alreadyrunning.h"

#include "console/consoletexts.h"
#include "console/singleinstance.h"

#include <QMessageBox>

QMessageBox* showAlreadyRunning(SingleInstance& instance)
{
    auto* box = new QMessageBox(QMessageBox::Warning, ConsoleTexts::AutostartName,
                                ConsoleTexts::AlreadyRunning, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // With instance as context, the connection ends if it is destroyed first.
    QObject::connect(box, &QMessageBox::finished, &instance, [&instance] { instance.notifyRunning(); });
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}
