/*
 * Declares tests that write, edit and damage the data file; each _data slot supplies the rows for
 * its namesake.
 */
#pragma once

#include <QObject>

class GpuModelDataTest : public QObject {
    Q_OBJECT
private slots:
    void writtenWhenMissing();
    void readBackWithoutRewriting();
    void editsHonoured();
    void damaged_data();
    void damaged();
    void unreadable_data();
    void unreadable();
};
