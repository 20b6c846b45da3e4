/*
 * Takes the setup of one or two coins, has it calculated and shows the figures in a fixed table.
 * calculate() checks the entries, empties the old figures and starts the ComparisonRound; its
 * finished() signal leads to showResults(), which fills the columns and the status line. The
 * controls stay editable while a round runs, so results are matched against the current choice
 * before they are shown. Changing a coin or switching the comparison off empties the column
 * concerned.
 */
#include "profit/comparisonwindow.h"

#include "base/namedcontrols.h"
#include "base/printabletext.h"
#include "base/prompter.h"
#include "base/runlog.h"
#include "profit/comparison.h"
#include "profit/comparisonround.h"
#include "profit/comparisontexts.h"
#include "profit/decimalentry.h"
#include "profit/figureformat.h"
#include "profit/figuregrid.h"
#include "profit/profitservices.h"
#include "profit/sourcetexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;
namespace T = ComparisonTexts;

namespace {

// The table: a head row, then output, income, electricity and profit per
// day, week and month, then the two paybacks. Column 3 is coin ①, 4 coin ②.
constexpr int OutputRow = 1;
// The blocks lie three rows apart in the order of the sections in buildTable(), which works out
// the same rows as OutputRow + section * 3 + period: profit per week is 1 + 3 * 3 + 1 = 11, that
// is ProfitRow + 1. Change both together.
constexpr int RevenueRow = 4;
constexpr int ElectricityRow = 7;
constexpr int ProfitRow = 10;
constexpr int PaybackWithRow = 13;
constexpr int PaybackWithoutRow = 14;
// Counted from zero, as the grid does: 2 is coin ①, 3 is coin ②, and columns 0 and 1 hold the
// heads.
constexpr int FirstCoinColumn = 2;

// Keeps apart a payback that is never reached, which gets words of its own, and one that could not
// be worked out, which gets the mark for a missing figure.
QString paybackText(const Comparison::Payback& payback)
{
    switch (payback.kind) {
    case Comparison::Payback::Kind::Days:
        return FigureFormat::days(payback.days);
    case Comparison::Payback::Kind::Never:
        return T::NoPayback;
    case Comparison::Payback::Kind::Missing:
        break;
    }
    return SourceTexts::Missing;
}

} // namespace

// The window deletes itself when closed (WA_DeleteOnClose), so the returned pointer must not be
// used after that.
ComparisonWindow* ComparisonWindow::open(QWidget* parent, const ProfitContext& context)
{
    auto* window = new ComparisonWindow(parent, context);
    NamedControls::showCentred(window, parent);
    return window;
}

// Qt::Window makes this a window of its own although it has a parent, and the maximise button is
// left out because the size is fixed. The round is a child of the window and ends with it.
ComparisonWindow::ComparisonWindow(QWidget* parent, const ProfitContext& context)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_context(context), m_round(new ComparisonRound(context.web, this))
{
    using namespace NamedControls;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(T::WindowTitle);
    setFixedSize(711, 673);

    m_groups[0] = buildGroup(true, QRect(57, 23, 216, 168));
    m_groups[1] = buildGroup(false, QRect(425, 23, 216, 168));

    QLabel* versus = label(this, u"标签_对比"_s, T::Versus, QRect(304, 64, 96, 56));
    versus->setAlignment(Qt::AlignCenter);
    QFont large = versus->font();
    large.setPixelSize(40);
    large.setBold(true);
    versus->setFont(large);
    QPalette red = versus->palette();
    red.setColor(QPalette::WindowText, QColor(0xe0, 0x10, 0x10));
    versus->setPalette(red);
    m_compare = checkBox(this, u"选择框_对比"_s, T::Compare, QRect(328, 136, 48, 24));

    label(this, u"标签_硬件成本"_s, T::HardwareCost, QRect(60, 207, 62, 24));
    m_hardware = DecimalEntry::lineEdit(this, u"编辑框_硬件成本"_s, QRect(124, 207, 83, 24), T::EmptyEntry);
    label(this, u"标签_硬件成本单位"_s, T::HardwareCostUnit, QRect(212, 207, 20, 24));
    label(this, u"标签_电费"_s, T::Electricity, QRect(265, 207, 38, 24));
    m_electricity = DecimalEntry::lineEdit(this, u"编辑框_电费"_s, QRect(305, 207, 104, 24), T::EmptyEntry);
    label(this, u"标签_电费单位"_s, T::ElectricityUnit, QRect(417, 207, 60, 24));
    m_calculate = button(this, u"按钮_计算"_s, T::Calculate, QRect(501, 207, 120, 24));
    buildTable();
    m_status = label(this, u"标签_计算状态"_s, QString(), QRect(36, 643, 632, 28));
    // The status can contain failure reasons; as plain text, any markup characters in them appear
    // as written.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // toggled() reports changes only, so the starting state is applied by hand. This needs the
    // second group and the grid, hence its place after buildGroup() and buildTable().
    compareSwitched(false);
    connect(m_compare, &QCheckBox::toggled, this, &ComparisonWindow::compareSwitched);
    connect(m_calculate, &QPushButton::clicked, this, &ComparisonWindow::calculate);
    connect(m_round, &ComparisonRound::finished, this, [this] {
        showRunning(false);
        showResults();
    });
}

ComparisonWindow::Group ComparisonWindow::buildGroup(bool first, const QRect& geometry)
{
    using namespace NamedControls;
    const QString side = first ? u"主"_s : u"副"_s;
    Group group{};
    group.box = new QGroupBox(first ? T::FirstCoin : T::SecondCoin, this);
    group.box->setObjectName(u"分组框_"_s + side + u'币');
    group.box->setGeometry(geometry);
    QWidget* box = group.box;

    label(box, u"标签_"_s + side + u"币种"_s, T::Coin, QRect(16, 24, 62, 20));
    group.coin = new QComboBox(box);
    group.coin->setObjectName(u"组合框_"_s + side + u"币种"_s);
    group.coin->setGeometry(80, 20, 59, 24);
    for (const Comparison::Coin& coin : Comparison::coins())
        group.coin->addItem(coin.code);

    label(box, u"标签_"_s + side + u"算力"_s, T::Hashrate, QRect(16, 61, 62, 20));
    group.hashrate =
        DecimalEntry::lineEdit(box, u"编辑框_"_s + side + u"算力"_s, QRect(80, 58, 83, 24), T::EmptyEntry);
    // The combo box selects its first item by itself, so the label starts with the first coin's
    // unit. The coin list must not be empty.
    group.unit = label(box, u"标签_"_s + side + u"算力单位"_s, Comparison::coins().front().unit,
                       QRect(168, 61, 45, 20));

    label(box, u"标签_"_s + side + u"矿池费率"_s, T::PoolFee, QRect(16, 98, 62, 20));
    // Group ①'s fee box is named without its side, as the design names it.
    group.fee = DecimalEntry::lineEdit(box, first ? u"编辑框_矿池费率"_s : u"编辑框_副矿池费率"_s,
                                       QRect(80, 96, 83, 24), T::EmptyEntry);
    label(box, u"标签_"_s + side + u"矿池费率单位"_s, T::PercentUnit, QRect(168, 98, 45, 20));

    label(box, u"标签_"_s + side + u"能耗"_s, first ? T::Power : T::PowerDrawn, QRect(16, 136, 62, 20));
    group.power =
        DecimalEntry::lineEdit(box, u"编辑框_"_s + side + u"能耗"_s, QRect(80, 136, 83, 24), T::EmptyEntry);
    label(box, u"标签_"_s + side + u"能耗单位"_s, T::WattUnit, QRect(168, 138, 45, 20));

    const int index = first ? 0 : 1;
    // Connected only after the coins are added: the first item moves the index from -1 to 0, and
    // coinChosen() would then run while this group is not yet in m_groups and m_grid is still
    // null.
    connect(group.coin, &QComboBox::currentIndexChanged, this, [this, index] { coinChosen(index); });
    return group;
}

void ComparisonWindow::buildTable()
{
    // 15 rows are one head row, four sections of three periods and two paybacks; the first row and
    // the first two columns are heads.
    m_grid = new FigureGrid(15, 4, 1, 2, this);
    m_grid->setText(0, FirstCoinColumn, T::FirstCoin);
    m_grid->setText(0, FirstCoinColumn + 1, T::SecondCoin);
    const QStringList sections{T::Output, T::Revenue, T::ElectricityCost, T::Profit};
    const QStringList periods{T::PerDay, T::PerWeek, T::PerMonth};
    for (int section = 0; section < sections.size(); ++section) {
        for (int period = 0; period < periods.size(); ++period) {
            // The section's title goes into all three of its rows, though the span set below shows
            // only the first.
            m_grid->setText(OutputRow + section * 3 + period, 0, sections.at(section));
            m_grid->setText(OutputRow + section * 3 + period, 1, periods.at(period));
        }
    }
    m_grid->setText(PaybackWithRow, 0, T::PaybackWith);
    m_grid->setText(PaybackWithoutRow, 0, T::PaybackWithout);
    // The view becomes the grid's parent here, in place of this window.
    QTableView* table =
        FigureGrid::view(this, u"高级表格_对比结果"_s, QRect(36, 253, 632, 387), m_grid, {170, 60, 200, 200});
    table->setSpan(0, 0, 1, 2);
    for (int section = 0; section < sections.size(); ++section)
        table->setSpan(OutputRow + section * 3, 0, 3, 1);
    table->setSpan(PaybackWithRow, 0, 1, 2);
    table->setSpan(PaybackWithoutRow, 0, 1, 2);
}

// Runs on every change of a group's coin; the index in m_groups is also the offset of its column,
// so group 1 clears column 2 + 1 = 3.
void ComparisonWindow::coinChosen(int group)
{
    const Comparison::Coin& coin = Comparison::coin(m_groups[group].coin->currentText());
    m_groups[group].unit->setText(coin.unit);
    // The column's figures were another coin's.
    m_grid->clearColumn(FirstCoinColumn + group, 1);
}

// Switching on only enables the group's controls; its column stays empty until the next
// calculation.
void ComparisonWindow::compareSwitched(bool on)
{
    m_groups[1].box->setEnabled(on);
    if (!on)
        m_grid->clearColumn(FirstCoinColumn + 1, 1);
}

void ComparisonWindow::calculate()
{
    // start() would drop the running round, so a further call is ignored instead.
    if (m_round->isRunning())
        return;
    const auto entries = [](const Group& group) {
        return Comparison::CoinEntries{group.coin->currentText(), group.hashrate->text(), group.fee->text(),
                                       group.power->text()};
    };
    // The second coin stays unset unless the comparison is on, so what is left in the disabled
    // group's boxes does not reach the check.
    Comparison::Entries filled{entries(m_groups[0]), std::nullopt, m_hardware->text(), m_electricity->text()};
    if (m_compare->isChecked())
        filled.second = entries(m_groups[1]);
    const Comparison::Checked checked = Comparison::check(filled);
    // Returns before anything is cleared: after a wrong entry the previous figures and status stay
    // on view.
    if (!checked.plan) {
        m_context.prompter.warn(T::WrongEntry, checked.wrong);
        return;
    }
    m_grid->clearColumn(FirstCoinColumn, 1);
    m_grid->clearColumn(FirstCoinColumn + 1, 1);
    m_status->clear();
    m_status->setToolTip(QString());
    // Set before the round starts, because the finished() handler is what takes it back.
    showRunning(true);
    // The settings are read anew for each calculation, so a change to the services applies from
    // the next click.
    m_round->start(ProfitServices::read(m_context.settings), *checked.plan);
}

void ComparisonWindow::showRunning(bool running)
{
    m_calculate->setText(running ? SourceTexts::Wait : T::Calculate);
    m_calculate->setEnabled(!running);
    setWindowTitle(running ? T::WindowTitle + SourceTexts::FetchingNotice : T::WindowTitle);
}

void ComparisonWindow::showResults()
{
    const Comparison::Plan& plan = m_round->plan();
    const std::optional<double> rate = m_round->usdInCny();
    // Index 0 is group ①, index 1 group ②. Only the coin and the comparison switch are compared
    // with the plan: a hashrate, fee or power edited meanwhile does not hold the figures back, and
    // they still stand for the entries as they were at the click.
    for (qsizetype index = 0; index < plan.coins.size() && index < m_round->results().size(); ++index) {
        // A coin changed (or the comparison switched off) while the round ran:
        // its answer belongs to nobody now.
        if ((index == 1 && !m_compare->isChecked()) ||
            m_groups[index].coin->currentText() != plan.coins[index].coin)
            continue;
        const Comparison::CoinResult& result = m_round->results().at(index);
        const int column = FirstCoinColumn + int(index);
        // Periods 0, 1 and 2 are day, week and month, the order in which buildTable() labels the
        // rows. Without a rate, money() writes dollars alone.
        for (int period = 0; period < 3; ++period) {
            m_grid->setText(OutputRow + period, column, FigureFormat::coins(result.output[period]));
            m_grid->setText(RevenueRow + period, column, FigureFormat::money(result.revenue[period], rate));
            m_grid->setText(ElectricityRow + period, column,
                            FigureFormat::money(result.electricity[period], rate));
            m_grid->setText(ProfitRow + period, column, FigureFormat::money(result.profit[period], rate));
        }
        m_grid->setText(PaybackWithRow, column, paybackText(result.withElectricity));
        m_grid->setText(PaybackWithoutRow, column, paybackText(result.withoutElectricity));
    }

    QStringList status;
    if (rate)
        status << SourceTexts::Rate.arg(FigureFormat::rate(*rate));
    const QList<SourceFailure>& failures = m_round->failures();
    if (!failures.isEmpty()) {
        const QString failed = MarketSources::failureText(failures);
        status << SourceTexts::FailuresPrefix + failed;
        m_context.runLog.add(printableLine(SourceTexts::LogFailures.arg(T::WindowTitle, failed)));
    }
    // Without a rate, the longer note appears only if a yuan entry needed converting: electricity
    // at 0.5 with hardware at 0 gets it, while both at 0 get the plain one.
    if (!rate && (plan.electricityCny != 0 || plan.hardwareCny != 0))
        status << T::NotConverted;
    else if (!rate)
        status << SourceTexts::NoRate;
    const QString text = status.join(SourceTexts::FailureSeparator);
    m_status->setText(text);
    m_status->setToolTip(text);
    QPalette palette = m_status->palette();
    // The normal colour is set explicitly as well, since the label may still be red from an
    // earlier round.
    palette.setColor(QPalette::WindowText,
                     failures.isEmpty() ? this->palette().color(QPalette::WindowText) : QColor(0xc0, 0, 0));
    m_status->setPalette(palette);
}

void ComparisonWindow::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget window does not close on Escape by itself. Closing also deletes the window,
    // so nothing may touch it after close().
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
