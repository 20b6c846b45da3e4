/*
 * Fills the status bar with labels and keeps them in step with the farm totals. The position in
 * m_panels ties everything together: online label and value, then a name and value pair per coin,
 * then the slogan. A change of the totals rewrites the value panels through refresh(), each
 * followed by fit(). The last panel shows m_notice if there is one, else m_slogan, and is fitted
 * again on a new notice or a resize.
 */
#include "console/statuspanels.h"

#include "console/statustotals.h"
#include "console/tabletexts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>

#include <algorithm>

// The object is a child of the bar and goes with it; totals is kept by reference and must outlive
// it. Panels must be added in the order of Widths: 2 + 6 × 2 = 14 entries serve six coins, and a
// seventh would read past the array.
StatusPanels::StatusPanels(QStatusBar* bar, const FarmTotals& totals, const QString& chatGroup)
    : QObject(bar), m_bar(bar), m_totals(totals)
{
    const auto addPanel = [this](const QString& text, bool raised, int width) {
        auto* label = new QLabel(text, m_bar);
        label->setObjectName(TableTexts::StatusBarName + u'_' + QString::number(m_panels.size() + 1));
        label->setFrameStyle(QFrame::Panel | (raised ? QFrame::Raised : QFrame::Sunken));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (width > 0) {
            label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            m_bar->addWidget(label);
        } else {
            // Room for the chat group at least; the rest as the window allows.
            const QString kept = QStringLiteral("…") + text.mid(TableTexts::Slogan.size());
            // Measures the shortened form, the ellipsis and what follows the slogan, so that much
            // stays readable.
            label->setMinimumWidth(label->fontMetrics().horizontalAdvance(kept) + 2 * label->frameWidth() +
                                   4);
            // With the size hint ignored, a long notice or slogan cannot force the window wider.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            m_bar->addWidget(label, 1);
        }
        m_panels.append(label);
        // fit() looks the label up by index, so it must be appended first. The slogan has no entry
        // in Widths and is left out.
        if (width > 0)
            fit(int(m_panels.size()) - 1);
    };

    addPanel(TableTexts::OnlineLabel, true, Widths[0]);
    addPanel(totals.onlineText(), false, Widths[1]);
    int next = 2;
    for (const CoinPanel& coin : StatusTotals::coinPanels()) {
        addPanel(coin.coin, true, Widths[next++]);
        addPanel(totals.totalText(coin), false, Widths[next++]);
    }
    m_slogan = StatusTotals::sloganText(chatGroup);
    addPanel(m_slogan, true, 0);
    m_panels.last()->setToolTip(m_slogan);

    connect(&totals, &FarmTotals::changed, this, &StatusPanels::refresh);
    bar->installEventFilter(this);
    // The labels need the filter too: the slogan's resize is an event of its label, not of the
    // bar.
    for (QLabel* label : std::as_const(m_panels))
        label->installEventFilter(this);
}

QStringList StatusPanels::texts() const
{
    QStringList out;
    for (const QLabel* label : m_panels)
        out << label->text();
    // The last label may hold a broken or shortened text, so the full one is put in its place.
    out.last() = m_notice.isEmpty() ? m_slogan : m_notice;
    return out;
}

void StatusPanels::showNotice(const QString& text, const QString& whole)
{
    m_notice = text;
    m_panels.last()->setToolTip(m_notice.isEmpty() ? m_slogan : whole.isEmpty() ? m_notice : whole);
    fitSlogan();
}

void StatusPanels::refresh()
{
    m_panels[1]->setText(m_totals.onlineText());
    fit(1);
    // Coin pairs start at index 2, so the values sit at 3, 5, 7 and so on.
    int value = 3;
    for (const CoinPanel& coin : StatusTotals::coinPanels()) {
        m_panels[value]->setText(m_totals.totalText(coin));
        fit(value);
        value += 2;
    }
}

// Starts from the designed width each time, so a panel can shrink again: with a width of 50, a
// hint of 62 gives 62 and a later hint of 40 gives 50.
void StatusPanels::fit(int index)
{
    QLabel* label = m_panels[index];
    label->setMinimumWidth(std::max(Widths[index], label->sizeHint().width()));
}

namespace {

// The text on two lines, broken after a comma or colon or at a blank where
// the longer line is shortest; empty when no break gives two lines that fit.
QString onTwoLines(const QString& text, const QFontMetrics& metrics, int room)
{
    QString best;
    // One more than the room, so that the strict comparison below accepts a line that fills it
    // exactly: with 100 px, 100 passes and 101 does not. On a tie the earlier break stays.
    int bestWidth = room + 1;
    for (qsizetype at = 1; at < text.size(); ++at) {
        const QChar before = text.at(at - 1);
        const bool afterMark = QStringView(u",，：:、").contains(before);
        if (!afterMark && text.at(at) != u' ')
            continue;
        const QString first = text.left(at).trimmed();
        const QString second = text.mid(at).trimmed();
        const int width = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        if (width < bestWidth) {
            bestWidth = width;
            best = first + u'\n' + second;
        }
    }
    return best;
}

} // namespace

// The choice depends on the label's width, font and text but not its height, so a resize caused by
// the second line gives the same text again.
void StatusPanels::fitSlogan()
{
    QLabel* label = m_panels.last();
    const int room = std::max(label->contentsRect().width() - 2 * label->margin(), 0);
    const QFontMetrics metrics = label->fontMetrics();
    const QString& text = m_notice.isEmpty() ? m_slogan : m_notice;
    if (metrics.horizontalAdvance(text) <= room) {
        label->setText(text);
        return;
    }
    if (const QString twoLines = onTwoLines(text, metrics, room); !twoLines.isEmpty()) {
        label->setText(twoLines);
        return;
    }
    // The slogan keeps its chat-group number at the end; a notice its program and version at the start.
    label->setText(m_notice.isEmpty() ? metrics.elidedText(m_slogan, Qt::ElideLeft, room)
                                      : metrics.elidedText(m_notice, Qt::ElideRight, room));
}

bool StatusPanels::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == m_panels.last())
        fitSlogan();
    // Returning true ends the event here; passed up from a label to the bar, it would meet this
    // filter again and be announced twice.
    if (event->type() == QEvent::MouseButtonDblClick) {
        emit doubleClicked();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
