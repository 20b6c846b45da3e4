#pragma once

#include <QTreeView>

class RunLog;
class RunLogModel;

// 超级列表框_运行日志: the run log as a report list. It only shows: clicks
// select a row and do nothing else; new rows are brought into view.
class RunLogView final : public QTreeView {
    Q_OBJECT
public:
    explicit RunLogView(const RunLog& log, QWidget* parent = nullptr);

    RunLogModel* logModel() const { return m_model; }

    static constexpr int TimeWidth = 180;
    static constexpr int TextWidth = 300;

private:
    RunLogModel* m_model;
};
