#include "console/rigtooltipfilter.h"

#include "console/rigtablemodel.h"
#include "console/rigtooltip.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QToolTip>

// A child of the viewport, not of the view: the view deletes its viewport
// while it is half destroyed itself, and the viewport's last events (its
// QEvent::Destroy among them) must not reach a filter that asks the view.
RigTooltipFilter::RigTooltipFilter(QTableView* view, const RigTableModel* model, QLabel* balloon)
    : QObject(view->viewport()), m_view(view), m_viewport(view->viewport()), m_model(model),
      m_balloon(balloon)
{
    // Looks like the system's tooltips.
    m_balloon->setPalette(QToolTip::palette());
    m_balloon->setFont(QToolTip::font());
    m_balloon->setTextFormat(Qt::RichText);
    m_balloon->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_balloon->setMargin(4);
    m_balloon->setAutoFillBackground(true);
    // The mouse passes through to the table, which decides when it goes.
    m_balloon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_balloon->setWindowFlag(Qt::WindowTransparentForInput);
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(ShowMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &RigTooltipFilter::hide);
    m_viewport->installEventFilter(this);
}

QString RigTooltipFilter::htmlAt(const QPoint& viewportPos) const
{
    const QModelIndex index = m_view->indexAt(viewportPos);
    const RigRecord* record = index.isValid() ? m_model->recordAt(index.row()) : nullptr;
    if (!record)
        return {};
    QString source;
    if (m_picture) {
        const QImage picture = m_picture(record->key);
        if (!picture.isNull()) {
            // Rich text takes an image by address; this one travels inside it.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            source = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
        }
    }
    return rigTooltipHtml(*record, source);
}

bool RigTooltipFilter::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport's events come here always; every other widget's only while
    // the balloon is shown (an application-wide filter, as tooltips do).
    const bool onViewport = watched == m_viewport;
    switch (event->type()) {
    case QEvent::ToolTip:
        if (onViewport) {
            const auto* help = static_cast<QHelpEvent*>(event);
            showAt(help->pos(), help->globalPos());
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (m_balloon->isVisible() &&
            !onTippedRow(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()))
            hide();
        break;
    case QEvent::Leave:
        if (onViewport && m_balloon->isVisible() && !onTippedRow(QCursor::pos()))
            hide();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        if (m_balloon->isVisible())
            hide();
        break;
    case QEvent::Hide:
        if (onViewport)
            hide();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool RigTooltipFilter::onTippedRow(const QPoint& globalPos) const
{
    const QPoint pos = m_viewport->mapFromGlobal(globalPos);
    return m_row.isValid() && m_viewport->rect().contains(pos) && m_view->indexAt(pos).row() == m_row.row();
}

void RigTooltipFilter::showAt(const QPoint& viewportPos, const QPoint& globalPos)
{
    const QString html = htmlAt(viewportPos);
    if (html.isEmpty()) {
        hide();
        return;
    }
    const QModelIndex index = m_view->indexAt(viewportPos);
    m_row = m_model->index(index.row(), 0);
    m_balloon->setText(html);
    m_balloon->adjustSize();
    // Below and right of the mouse, kept on the screen.
    QRect rect(globalPos + QPoint(2, 16), m_balloon->size());
    if (const QScreen* screen = m_view->screen()) {
        const QRect area = screen->availableGeometry();
        if (rect.right() > area.right())
            rect.moveRight(globalPos.x() - 2);
        if (rect.bottom() > area.bottom())
            rect.moveBottom(globalPos.y() - 4);
        rect.moveLeft(std::max(rect.left(), area.left()));
        rect.moveTop(std::max(rect.top(), area.top()));
    }
    m_balloon->move(rect.topLeft());
    m_balloon->show();
    m_balloon->raise();
    m_hideTimer.start();
    if (!m_watchingAll) {
        qApp->installEventFilter(this);
        m_watchingAll = true;
    }
}

void RigTooltipFilter::hide()
{
    m_hideTimer.stop();
    m_row = QPersistentModelIndex();
    m_balloon->hide();
    if (m_watchingAll) {
        qApp->removeEventFilter(this);
        m_watchingAll = false;
    }
}
