#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class RunLog;
class RunLogView;

// The strip above the rig table: server address, start button, the two
// options and the run log. Controls keep their designed places; only the
// run log follows the window's width.
class TopStrip final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 118;
    // Design width of the window's client area and the run log's gap to its right edge.
    static constexpr int DesignWidth = 1216;
    static constexpr int RunLogLeft = 313;
    static constexpr int RunLogRightGap = DesignWidth - (RunLogLeft + 872);
    static constexpr int NoteLineHeight = 13;

    explicit TopStrip(const RunLog& log, QWidget* parent = nullptr);

    QComboBox* addresses() const { return m_addresses; }             // 组合框_本机IP
    QPushButton* startButton() const { return m_startButton; }       // 按钮_开始监控
    QCheckBox* startWithSystem() const { return m_startWithSystem; } // 选择框_开机启动
    QCheckBox* diskless() const { return m_diskless; }               // 选择框_无盘兼容
    RunLogView* runLog() const { return m_runLog; }                  // 超级列表框_运行日志

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_addressLabel;
    QComboBox* m_addresses;
    QPushButton* m_startButton;
    QCheckBox* m_startWithSystem;
    QCheckBox* m_diskless;
    QLabel* m_disklessNote;
    RunLogView* m_runLog;
};
