#pragma once

#include <QObject>

// The GPU text readers against the patterns they stand for.
class GpuReadingsTest : public QObject {
    Q_OBJECT
private slots:
    void sameMatchesAsThePatterns_data();
    void sameMatchesAsThePatterns();
};
