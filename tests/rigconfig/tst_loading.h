#pragma once

#include <QObject>

// Loading configurations from rigs and sending them back.
class ConfigLoadingTest : public QObject {
    Q_OBJECT
private slots:
    void loadsAnswersFailsTheRest();
    void lateAndUnaskedAnswers();
    void sendChecksThenAsks();
};
