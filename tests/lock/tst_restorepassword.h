#pragma once

#include <QObject>

// The password store over real settings files in a temporary program folder.
class RestorePasswordTest : public QObject {
    Q_OBJECT
private slots:
    void freshInstallUsesDefault_data();
    void freshInstallUsesDefault();
    void storedFormIsOneWay();
    void shippedInstallSettingsHoldNoSecret();
    void change_data();
    void change();
    void olderStoredForms_data();
    void olderStoredForms();
    void unwritableConfigKeepsNewPasswordForThisRun();
    void queuedRequestsSeeEachOther();
    void answersOnlyLiveListeners();
};
