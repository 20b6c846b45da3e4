/*
 * Looks up a coin's colour and paints its round logo from that colour and its letters, so no image
 * files are needed.
 */
#include "profit/coinlogo.h"

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>

namespace CoinLogo {

// Ignores case; a coin not in the table gets grey.
QColor colour(const QString& coin)
{
    static const QHash<QString, QColor> colours{
        {QStringLiteral("ZEC"), QColor(0xd3, 0x2f, 0x2f)},  {QStringLiteral("ETH"), QColor(0x1e, 0x5f, 0xc8)},
        {QStringLiteral("ETC"), QColor(0x2e, 0x9d, 0x4f)},  {QStringLiteral("BTG"), QColor(0xe0, 0x8e, 0x0b)},
        {QStringLiteral("ETP"), QColor(0x00, 0x89, 0x8a)},  {QStringLiteral("XMR"), QColor(0xf2, 0x68, 0x22)},
        {QStringLiteral("SC"), QColor(0x1b, 0xa3, 0xc9)},   {QStringLiteral("DCR"), QColor(0x2a, 0x3f, 0x7a)},
        {QStringLiteral("PASC"), QColor(0x7b, 0x3f, 0xb5)}, {QStringLiteral("LBC"), QColor(0x1e, 0x6b, 0x52)},
        {QStringLiteral("BTC"), QColor(0xf7, 0x93, 0x1a)},
    };
    return colours.value(coin.toUpper(), QColor(0x60, 0x60, 0x60));
}

QPixmap picture(const QString& coin, int size)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Allocated in physical pixels: size 64 at a ratio of 2 makes 128 × 128. Once the ratio is
    // set, the painting below still counts in 64 units.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, so the corners outside the disc must be cleared.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour(coin));
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    const QString letters = coin.left(4).toUpper();
    // At size 64, three letters get int(20.48) = 20 pixels and four get int(16.64) = 16.
    QFont font;
    font.setBold(true);
    // Three letters fill about half the disc; four a little less.
    font.setPixelSize(qMax(6, int(size * (letters.size() > 3 ? 0.26 : 0.32))));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, letters);
    return pixmap;
}

} // namespace CoinLogo
