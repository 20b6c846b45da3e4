#pragma once

#include <QList>
#include <QObject>

class FarmTotals;
class QLabel;
class QStatusBar;

// The fifteen panels of 状态条_底部: raised labels, sunken values (rigs
// online and the hashrate per coin of the online rigs) and the slogan with
// the chat group. The designed widths are minimums: a panel whose text is
// wider (a wider font, a large total) grows to fit it. The slogan takes the
// room left; where one line is too short for it (a chat group set, at the
// window's designed width) it takes two and the bar grows by a line. Only
// where two lines are too short as well (a narrow window) it loses its start
// rather than the chat-group number. A notice (a new release) takes the
// slogan's place in the same way; a double-click on the bar is taken here
// and announced.
class StatusPanels final : public QObject {
    Q_OBJECT
public:
    static constexpr int PanelCount = 15;
    static constexpr int Widths[PanelCount - 1] = {80,  50, 30,  100, 30,  100, 30,
                                                   100, 30, 100, 30,  100, 30,  100};

    StatusPanels(QStatusBar* bar, const FarmTotals& totals, const QString& chatGroup);

    // Panel 1 to 15 as designed (index 0 is panel 1).
    QLabel* panel(int index) const { return m_panels.value(index); }
    // What the panels say (the slogan or notice whole, however much of it fits).
    QStringList texts() const;
    // Shows `text` in the slogan's place, with `whole` (or `text`) as its
    // tooltip; an empty text brings the slogan back.
    void showNotice(const QString& text, const QString& whole = QString());

signals:
    void doubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void fit(int index);
    void fitSlogan();

    QStatusBar* m_bar;
    const FarmTotals& m_totals;
    QList<QLabel*> m_panels;
    QString m_slogan;
    QString m_notice;
};
