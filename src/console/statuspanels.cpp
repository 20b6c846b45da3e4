#include "console/statuspanels.h"

#include "console/statustotals.h"
#include "console/tabletexts.h"

#include <QEvent>
#include <QLabel>
#include <QStatusBar>

#include <algorithm>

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
            label->setMinimumWidth(label->fontMetrics().horizontalAdvance(kept) + 2 * label->frameWidth() +
                                   4);
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            m_bar->addWidget(label, 1);
        }
        m_panels.append(label);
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
    for (QLabel* label : std::as_const(m_panels))
        label->installEventFilter(this);
}

QStringList StatusPanels::texts() const
{
    QStringList out;
    for (const QLabel* label : m_panels)
        out << label->text();
    out.last() = m_notice.isEmpty() ? m_slogan : m_notice;
    return out;
}

void StatusPanels::showNotice(const QString& text)
{
    m_notice = text;
    m_panels.last()->setToolTip(m_notice.isEmpty() ? m_slogan : m_notice);
    elideSlogan();
}

void StatusPanels::refresh()
{
    m_panels[1]->setText(m_totals.onlineText());
    fit(1);
    int value = 3;
    for (const CoinPanel& coin : StatusTotals::coinPanels()) {
        m_panels[value]->setText(m_totals.totalText(coin));
        fit(value);
        value += 2;
    }
}

void StatusPanels::fit(int index)
{
    QLabel* label = m_panels[index];
    label->setMinimumWidth(std::max(Widths[index], label->sizeHint().width()));
}

void StatusPanels::elideSlogan()
{
    QLabel* label = m_panels.last();
    const int room = std::max(label->contentsRect().width() - 2 * label->margin(), 0);
    // The slogan keeps its chat-group number at the end; a notice its program and version at the start.
    label->setText(m_notice.isEmpty() ? label->fontMetrics().elidedText(m_slogan, Qt::ElideLeft, room)
                                      : label->fontMetrics().elidedText(m_notice, Qt::ElideRight, room));
}

bool StatusPanels::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == m_panels.last())
        elideSlogan();
    if (event->type() == QEvent::MouseButtonDblClick) {
        emit doubleClicked();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
