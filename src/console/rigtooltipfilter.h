#pragma once

#include "riglink/rigrecord.h"

#include <QImage>
#include <QObject>
#include <QPersistentModelIndex>
#include <QTimer>

#include <functional>

class QLabel;
class QTableView;
class QWidget;
class RigTableModel;

// Drives the balloon 气球提示框_表格提示 over the rig table: while the mouse
// rests on a row, the balloon shows that rig's figures as formatted text
// beside the mouse. It goes when the mouse leaves the row, on a click, a key
// or a scroll, and after ShowMs. A picture source, when the front end gives
// one, adds a small picture of the rig under the figures (its recent
// hashrate); it must answer at once, with a null image when it has none.
class RigTooltipFilter final : public QObject {
    Q_OBJECT
public:
    static constexpr int ShowMs = 10000;

    // `balloon` is the window's tooltip label; it is shown and hidden here.
    using PictureSource = std::function<QImage(RigKey)>;

    RigTooltipFilter(QTableView* view, const RigTableModel* model, QLabel* balloon);

    void setPictureSource(PictureSource source) { m_picture = std::move(source); }

    // The tooltip text for a point of the table's viewport; empty off the rows.
    QString htmlAt(const QPoint& viewportPos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showAt(const QPoint& viewportPos, const QPoint& globalPos);
    void hide();
    bool onTippedRow(const QPoint& globalPos) const;

    QTableView* m_view;
    QWidget* m_viewport; // the view's, the filter's parent
    const RigTableModel* m_model;
    QLabel* m_balloon;
    QPersistentModelIndex m_row; // the row the balloon belongs to
    PictureSource m_picture;
    QTimer m_hideTimer;
    bool m_watchingAll = false;
};
