#include "console/statuspanels.h"

#include "console/statustotals.h"
#include "console/tabletexts.h"

#include <QEvent>
#include <QLabel>
#include <QStatusBar>

StatusPanels::StatusPanels(QStatusBar* bar, const FarmTotals& totals, const QString& chatGroup)
    : QObject(bar), m_bar(bar), m_totals(totals)
{
    const auto addPanel = [this](const QString& text, bool raised, int width) {
        auto* label = new QLabel(text, m_bar);
        label->setObjectName(TableTexts::StatusBarName + u'_' + QString::number(m_panels.size() + 1));
        label->setFrameStyle(QFrame::Panel | (raised ? QFrame::Raised : QFrame::Sunken));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (width > 0) {
            label->setFixedWidth(width);
            m_bar->addWidget(label);
        } else {
            m_bar->addWidget(label, 1);
        }
        m_panels.append(label);
    };

    addPanel(TableTexts::OnlineLabel, true, Widths[0]);
    addPanel(totals.onlineText(), false, Widths[1]);
    int next = 2;
    for (const CoinPanel& coin : StatusTotals::coinPanels()) {
        addPanel(coin.coin, true, Widths[next++]);
        addPanel(totals.totalText(coin), false, Widths[next++]);
    }
    addPanel(StatusTotals::sloganText(chatGroup), true, 0);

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
    return out;
}

void StatusPanels::refresh()
{
    m_panels[1]->setText(m_totals.onlineText());
    int value = 3;
    for (const CoinPanel& coin : StatusTotals::coinPanels()) {
        m_panels[value]->setText(m_totals.totalText(coin));
        value += 2;
    }
}

bool StatusPanels::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        emit doubleClicked();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
