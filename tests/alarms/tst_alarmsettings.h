#pragma once

#include <QObject>

// "告警设置" read and written, the notices' texts and the popup/sound gate.
class AlarmSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void writeReadsBack();
    void noticeTexts_data();
    void noticeTexts();
    void gate_data();
    void gate();
};
