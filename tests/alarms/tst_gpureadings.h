#pragma once

#include <QObject>

// The one reader of rigs' GPU texts: against the patterns it stands for, and
// the alarms and the metrics naming the same GPUs from its figures.
class GpuReadingsTest : public QObject {
    Q_OBJECT
private slots:
    void sameMatchesAsThePatterns_data();
    void sameMatchesAsThePatterns();
    void alarmsAndMetricsAgree_data();
    void alarmsAndMetricsAgree();
};
