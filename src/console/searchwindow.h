#pragma once

#include "console/rigsearch.h"

#include <QWidget>

class Prompter;
class QComboBox;
class QLineEdit;
class QPushButton;
class RigTableModel;

// "搜索": finds rigs in the rig table by miner name or coin. Enter in the
// text box or 查找 finds the first match from the top; 下一个 (findNext) the
// one after the match found last. A match is announced with rowFound (the
// table selects it); misses are told through the Prompter.
class SearchWindow final : public QWidget {
    Q_OBJECT
public:
    // Outer size 290 × 96 as designed, less the thin border and narrow
    // caption of a tool window: the controls end 4 px from the right edge.
    static constexpr QSize DesignClientSize{284, 69};

    SearchWindow(const RigTableModel& model, Prompter& prompter, QWidget* parent = nullptr);

    // Shows the window centred on the screen, or raises it when it is open.
    void open();
    void findFirst();
    void findNext();

    SearchField field() const;

signals:
    void rowFound(int row);

private:
    void report(const SearchResult& result);

    RigSearch m_search;
    Prompter& m_prompter;
    QComboBox* m_field;
    QLineEdit* m_text;
    QPushButton* m_find;
};
