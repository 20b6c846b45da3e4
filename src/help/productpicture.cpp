/*
 * Paints the picture back to front: transparent ground, gradient field, line, then two rows of
 * text. Positions and font sizes are shares of the field, so they scale with the requested size,
 * while the margins, corner radius and pen width stay fixed.
 */
#include "help/productpicture.h"

#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QPixmap ProductPicture::draw(QSize size)
{
    // The size is in logical pixels: at a ratio of 2, a request for 400 x 200 allocates 800 x 400
    // device pixels. The ratio is set on the pixmap before the painter starts, so everything below
    // can keep to logical coordinates.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The about window writes its version at the picture's top right: the
    // field leaves that corner white.
    const QRectF field(4, 4, size.width() * 0.82 - 8, size.height() - 8);

    QLinearGradient blue(field.topLeft(), field.bottomRight());
    blue.setColorAt(0, QColor(0x1e, 0x5f, 0xc8));
    blue.setColorAt(1, QColor(0x0b, 0x2e, 0x6b));
    painter.setPen(Qt::NoPen);
    painter.setBrush(blue);
    painter.drawRoundedRect(field, 14, 14);

    // A hashrate line climbing across the lower half.
    QPainterPath line;
    const qreal w = field.width(), h = field.height();
    // y grows downwards, so the falling shares (0.86 to 0.50) make the line rise, with one dip at
    // 0.78.
    line.moveTo(field.left() + w * 0.08, field.top() + h * 0.86);
    line.lineTo(field.left() + w * 0.30, field.top() + h * 0.70);
    line.lineTo(field.left() + w * 0.45, field.top() + h * 0.78);
    line.lineTo(field.left() + w * 0.68, field.top() + h * 0.58);
    line.lineTo(field.left() + w * 0.92, field.top() + h * 0.50);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x7f, 0xe0, 0xa0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(line);

    QFont name;
    name.setBold(true);
    name.setPixelSize(int(h * 0.30));
    painter.setFont(name);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(field.left(), field.top() + h * 0.08, w, h * 0.40), Qt::AlignCenter,
                     QStringLiteral("岚迈矿工"));
    QFont small;
    small.setPixelSize(int(h * 0.11));
    small.setLetterSpacing(QFont::PercentageSpacing, 115);
    painter.setFont(small);
    painter.drawText(QRectF(field.left(), field.top() + h * 0.46, w, h * 0.14), Qt::AlignCenter,
                     QStringLiteral("RIG MONITOR"));
    return pixmap;
}
