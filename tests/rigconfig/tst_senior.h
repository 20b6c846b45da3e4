#pragma once

#include <QObject>

// Advanced miner options: the family of a rig, the check of an entry and the
// reference texts.
class SeniorCheckTest : public QObject {
    Q_OBJECT
private slots:
    void familyOf_data();
    void familyOf();
    void check_data();
    void check();
    void familyTexts_data();
    void familyTexts();
    void referenceText_data();
    void referenceText();
};
