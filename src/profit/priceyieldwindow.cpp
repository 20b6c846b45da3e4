/*
 * Shows prices, network hashrates and yields of the coins, and works the yields out anew when a
 * hashrate changes. open() leads to refresh(), which fills the hashrate boxes, locks the button
 * and starts the round; the round's finished() unlocks it and calls showFigures(), which ends in
 * showYields(). Later edits call showYields() alone, on the figures the round still holds, without
 * a fetch. m_haveFigures keeps edits from reaching the table before the first round has ended, and
 * the typed mark of a coin keeps the operator's value from being overwritten.
 */
#include "profit/priceyieldwindow.h"

#include "base/namedcontrols.h"
#include "base/printabletext.h"
#include "base/runlog.h"
#include "profit/coinlogo.h"
#include "profit/decimalentry.h"
#include "profit/figureformat.h"
#include "profit/figuregrid.h"
#include "profit/priceyieldround.h"
#include "profit/priceyieldtexts.h"
#include "profit/profitservices.h"
#include "profit/servicefigures.h"
#include "profit/sourcetexts.h"
#include "riglink/farmtotals.h"

#include <QDateTime>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;
namespace T = PriceYieldTexts;

namespace {

// The groups' places, in the order of PriceYield::coins().
constexpr std::array<QPoint, 10> GroupPlaces{{
    {8, 8},
    {174, 8},
    {340, 8},
    {507, 8},
    {673, 8},
    {840, 8},
    {174, 120},
    {340, 120},
    {507, 120},
    {673, 120},
}};

// The table: a head row, one row per coin, the total; the coin column and
// output and income per day, week and month.
constexpr int TotalRow = 11;
// Period 0, 1 or 2 is added to these: outputs stand in columns 1 to 3, incomes in 4 to 6.
constexpr int FirstOutputColumn = 1;
constexpr int FirstIncomeColumn = 4;

double hashrateOf(const QLineEdit* box)
{
    // The validator lets digits and one point through; empty or "." is none.
    return ServiceFigures::parse(box->text()).value_or(0.0);
}

} // namespace

// The window deletes itself when closed (WA_DeleteOnClose), so the pointer returned here is good
// only until then.
PriceYieldWindow* PriceYieldWindow::open(QWidget* parent, const ProfitContext& context)
{
    auto* window = new PriceYieldWindow(parent, context);
    NamedControls::showCentred(window, parent);
    window->refresh();
    return window;
}

// The round is a child of the window, so closing during a fetch destroys it too.
PriceYieldWindow::PriceYieldWindow(QWidget* parent, const ProfitContext& context)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_context(context), m_round(new PriceYieldRound(context.web, this))
{
    using namespace NamedControls;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(T::WindowTitle);
    setFixedSize(1017, 750);

    for (int index = 0; index < int(GroupPlaces.size()); ++index)
        buildCoinGroup(index, GroupPlaces[index]);

    QLabel* explanation = label(this, u"标签_报价说明"_s, T::Explanation, QRect(13, 248, 984, 28));
    explanation->setWordWrap(true);
    // Under the table, across the window: with every service failing the
    // line runs to two full widths, more than the room beside 数据更新于.
    m_status = label(this, u"标签_获取状态"_s, QString(), QRect(5, 715, 1004, 35));
    // The line carries failure reasons; plain text keeps Qt from taking a tag in them for markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label(this, u"标签_数据更新于"_s, T::UpdatedAt, QRect(625, 277, 80, 24));
    m_updated = label(this, u"标签_数据更新时间"_s, QString(), QRect(707, 277, 185, 24));
    m_refresh = button(this, u"按钮_刷新"_s, T::Refresh, QRect(899, 277, 104, 24));
    buildTable();

    connect(m_refresh, &QPushButton::clicked, this, &PriceYieldWindow::refresh);
    connect(m_round, &PriceYieldRound::finished, this, [this] {
        // Set before showFigures() and not reset: from now on a changed hashrate box recalculates
        // the table.
        m_haveFigures = true;
        showRunning(false);
        showFigures();
    });
}

void PriceYieldWindow::buildCoinGroup(int index, const QPoint& place)
{
    using namespace NamedControls;
    const PriceYield::Coin& coin = PriceYield::coins().at(index);
    auto* group = new QGroupBox(this);
    group->setObjectName(u"分组框_"_s + coin.code);
    group->setGeometry(QRect(place, QSize(162, 112)));

    QLabel* logo = label(group, u"图片框_"_s + coin.code, QString(), QRect(9, 15, 24, 24));
    logo->setPixmap(CoinLogo::picture(coin.code, 24));

    CoinControls controls{};
    controls.price = label(group, u"标签_"_s + coin.code + u"报价"_s, T::NoDataYet, QRect(41, 15, 111, 24));
    controls.price->setTextFormat(Qt::PlainText);
    QFont bold = controls.price->font();
    bold.setBold(true);
    controls.price->setFont(bold);
    // The palette, like the font above, is changed as a copy, so it takes effect only once it is
    // set back.
    QPalette green = controls.price->palette();
    green.setColor(QPalette::WindowText, QColor(0x00, 0x80, 0x00));
    controls.price->setPalette(green);

    controls.nethash = label(group, u"标签_"_s + coin.code + u"难度"_s, T::NoDataYet, QRect(9, 44, 144, 24));
    controls.nethash->setTextFormat(Qt::PlainText);
    controls.hashrate = DecimalEntry::lineEdit(group, u"编辑框_"_s + coin.code + u"当前算力"_s,
                                               QRect(20, 76, 80, 24), T::NoDataYet);
    label(group, u"标签_"_s + coin.code + u"当前算力单位"_s, coin.unit, QRect(115, 76, 45, 24));

    // textEdited comes only from the operator's typing, while textChanged comes from setText()
    // too. So a fill by fillHashrates() can recalculate the table without marking a box as typed.
    // The handler looks the coin up by code when it runs, since the controls go into m_coins only
    // at the end of this function.
    connect(controls.hashrate, &QLineEdit::textEdited, this,
            [this, code = coin.code] { m_coins[code].typed = true; });
    connect(controls.hashrate, &QLineEdit::textChanged, this, [this] {
        if (m_haveFigures)
            showYields();
    });
    m_coins.insert(coin.code, controls);
}

void PriceYieldWindow::buildTable()
{
    m_grid = new FigureGrid(12, 7, 1, 1, this);
    const QStringList heads{T::CoinColumn, T::OutputDay,  T::OutputWeek, T::OutputMonth,
                            T::IncomeDay,  T::IncomeWeek, T::IncomeMonth};
    for (int column = 0; column < heads.size(); ++column)
        m_grid->setText(0, column, heads.at(column));
    // Coin 0 is in row 1 and coin 9 in row 10, right above TotalRow; showYields() uses the same
    // offset.
    for (int index = 0; index < int(PriceYield::coins().size()); ++index)
        m_grid->setText(index + 1, 0, PriceYield::coins().at(index).code);
    m_grid->setText(TotalRow, 0, T::Total);
    // Incomes carry two currencies: their columns get the room.
    FigureGrid::view(this, u"高级表格_收益对比"_s, QRect(5, 320, 1004, 393), m_grid,
                     {70, 110, 110, 110, 200, 200, 200});
}

void PriceYieldWindow::refresh()
{
    // start() would drop the round under way, so a second call leaves it to finish.
    if (m_round->isRunning())
        return;
    fillHashrates();
    // Comes before start(): the finished() handler switches this off again, and a finish reported
    // before it was switched on would leave the button locked.
    showRunning(true);
    m_round->start(ProfitServices::read(m_context.settings));
}

void PriceYieldWindow::fillHashrates()
{
    // The status bar's totals; the dual-mining coins have none there.
    const QMap<QString, double> totals = StatusTotals::totalsByCoin(m_context.registry);
    for (auto it = m_coins.begin(); it != m_coins.end(); ++it) {
        // Nothing clears typed while the window lives, so a box the operator emptied stays empty
        // and counts as 0. A coin without a total in the registry gets 0.
        if (!it->typed)
            it->hashrate->setText(StatusTotals::formatNumber(totals.value(it.key(), 0.0)));
    }
}

void PriceYieldWindow::showRunning(bool running)
{
    m_refresh->setText(running ? SourceTexts::Wait : T::Refresh);
    m_refresh->setEnabled(!running);
    setWindowTitle(running ? T::WindowTitle + SourceTexts::FetchingNotice : T::WindowTitle);
}

void PriceYieldWindow::showFigures()
{
    const PriceYield::MarketFigures& figures = m_round->figures();
    bool anyFigure = figures.usdInCny.has_value();
    for (const PriceYield::Coin& coin : PriceYield::coins()) {
        const PriceYield::CoinMarket market = figures.coins.value(coin.code);
        CoinControls& controls = m_coins[coin.code];
        controls.price->setText(market.price ? FigureFormat::dollars(*market.price) : SourceTexts::Missing);
        // With a price of 40 and a rate of 7 the tooltip gives 280 yuan; if either is missing it
        // is emptied, so that none stays from an earlier round.
        controls.price->setToolTip(market.price && figures.usdInCny
                                       ? FigureFormat::yuan(*market.price * *figures.usdInCny)
                                       : QString());
        controls.nethash->setText(market.nethash ? PriceYield::nethashText(*market.nethash)
                                                 : SourceTexts::Missing);
        anyFigure = anyFigure || market.price || market.nethash;
    }
    // The time of the figures shown: a round that brought none leaves it.
    if (anyFigure)
        m_updated->setText(QDateTime::currentDateTime().toString(T::TimeFormat));

    QStringList status;
    if (figures.usdInCny)
        status << SourceTexts::Rate.arg(FigureFormat::rate(*figures.usdInCny));
    const QList<SourceFailure>& failures = m_round->failures();
    if (!failures.isEmpty()) {
        const QString failed = MarketSources::failureText(failures);
        status << SourceTexts::FailuresPrefix + failed;
        // Only rounds with a failure write to the run log here, one entry for the lot.
        m_context.runLog.add(printableLine(SourceTexts::LogFailures.arg(T::WindowTitle, failed)));
    }
    if (!figures.usdInCny)
        status << SourceTexts::NoRate;
    const QString text = status.join(SourceTexts::FailureSeparator);
    m_status->setText(text);
    m_status->setToolTip(text);
    // The colour is set on each round, so that a round without failures takes back the red of the
    // one before.
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText,
                     failures.isEmpty() ? this->palette().color(QPalette::WindowText) : QColor(0xc0, 0, 0));
    m_status->setPalette(palette);
    showYields();
}

// Reads the boxes and the round's figures and fetches nothing, so it can run at each keystroke.
// Both hashes are keyed by coin code, as totals() looks them up that way.
void PriceYieldWindow::showYields()
{
    const PriceYield::MarketFigures& figures = m_round->figures();
    QHash<QString, PriceYield::CoinYield> yields;
    QHash<QString, double> hashrates;
    const auto& coins = PriceYield::coins();
    for (int index = 0; index < int(coins.size()); ++index) {
        const QString& code = coins.at(index).code;
        const double hashrate = hashrateOf(m_coins.value(code).hashrate);
        const PriceYield::CoinYield yield = PriceYield::yield(hashrate, figures.coins.value(code));
        hashrates.insert(code, hashrate);
        yields.insert(code, yield);
        for (int period = 0; period < 3; ++period) {
            m_grid->setText(index + 1, FirstOutputColumn + period, FigureFormat::coins(yield.output[period]));
            m_grid->setText(index + 1, FirstIncomeColumn + period,
                            FigureFormat::money(yield.income[period], figures.usdInCny));
        }
    }
    // The outputs of different coins do not add up: those cells stay empty.
    const PriceYield::Totals totals = PriceYield::totals(yields, hashrates);
    const QString leftOut = totals.leftOut.isEmpty()
                                ? QString()
                                : T::LeftOut.arg(totals.leftOut.join(SourceTexts::ItemSeparator));
    for (int period = 0; period < 3; ++period) {
        // Three cases: once a coin with hashrate and known income is in the sum, the sum is shown,
        // even if others are left out and named in the tooltip; with no hashrate anywhere the sum
        // is a true zero; if the only coins with hashrate have no known income, a zero would
        // mislead, so Missing stands in its place.
        const QString text = totals.anyIncome || totals.leftOut.isEmpty()
                                 ? FigureFormat::money(totals.income[period], figures.usdInCny)
                                 : SourceTexts::Missing;
        m_grid->setText(TotalRow, FirstIncomeColumn + period, text, leftOut);
    }
}

void PriceYieldWindow::keyPressEvent(QKeyEvent* event)
{
    // close() also deletes the window; other keys go on to QWidget.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
