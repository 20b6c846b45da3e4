#pragma once

#include "base/runlog.h"

#include <QAbstractTableModel>
#include <QTimer>

#include <deque>

// The run log as two columns, 时间 and 内容, newest at the bottom. Entries
// arriving in a burst are gathered and inserted together at most every
// FlushIntervalMs, so hundreds of entries a second cost one insert each
// interval, not one per entry. Follows the run log's cap.
class RunLogModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, TextColumn, ColumnCount };
    static constexpr int FlushIntervalMs = 50;

    explicit RunLogModel(const RunLog& log, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A text on one line: leading and trailing breaks dropped, every inner
    // run of breaks shown as one space.

    static QString timeText(const QDateTime& time);

private:
    struct Row {
        QString time;
        QString text;
        QString fullText;
    };
    static Row makeRow(const RunLogEntry& entry);

    void onEntryAdded(const RunLogEntry& entry);
    void onEntriesDropped(int count);
    void flush();

    std::deque<Row> m_rows;
    std::deque<Row> m_pending;
    int m_pendingDrops = 0;
    QTimer m_flushTimer;
};
