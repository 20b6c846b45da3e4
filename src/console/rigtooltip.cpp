#include "console/rigtooltip.h"

#include "console/tabletexts.h"
#include "console/tablevalues.h"
#include "riglink/rigrecord.h"

namespace {

QString line(const QString& label, const QString& value)
{
    // The heading style is for the label; the value reads as body text.
    return label + QStringLiteral("<span style=\"color:black; font-weight:normal\">") +
           shownText(value).toHtmlEscaped() + QStringLiteral("</span></H5>");
}

QString joined(const QString& a, const QString& b)
{
    const QString x = a.trimmed();
    const QString y = b.trimmed();
    return x.isEmpty() || y.isEmpty() ? x + y : x + u' ' + y;
}

} // namespace

QString rigTooltipHtml(const RigRecord& record, const QString& pictureSource)
{
    QString html = QStringLiteral("<html><head><style>") + TableTexts::TipBodyStyle + u' ' +
                   TableTexts::TipH5Style +
                   // Headings sit line under line, without the gaps of a document.
                   QStringLiteral(" h5 {margin-top:0px; margin-bottom:0px}</style></head><body>");
    html += line(TableTexts::TipMiner, record.miner);
    html += line(TableTexts::TipSpeed, record.speed);
    html += line(TableTexts::TipShares, record.Shares);
    html += line(TableTexts::TipRejected, record.Rejected);
    html += line(TableTexts::TipDelay, record.delay);
    html += line(TableTexts::TipVersionCoin, joined(record.version, record.coin));
    if (!pictureSource.isEmpty())
        // A paragraph of its own: after a heading an image would share its line.
        html += QStringLiteral("<p style=\"margin-top:2px\"><img src=\"") + pictureSource.toHtmlEscaped() +
                QStringLiteral("\"></p>");
    html += QStringLiteral("</body></html>");
    return html;
}
