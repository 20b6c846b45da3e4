/*
 * Runs a fixed-size calculator window for three coins: it fetches prices and yields, charts income
 * at the current hashrates, and works out a rig's daily output and payback. The constructor builds
 * the controls and fills them from the registry and the built-in GPU models; open() then shows the
 * window, loads the model data and starts the first fetch. Fetched figures arrive through the
 * signals of m_sources and are read back from it whenever the labels, the chart or a calculation
 * need them. Per-coin controls, figures and results are arrays sharing the order of coinIndex().
 * Fetch and calculation each own one list of notes, and showNotes() joins both in the status line.
 */
#include "profit/calculatorwindow.h"

#include "base/namedcontrols.h"
#include "base/prompter.h"
#include "base/runlog.h"
#include "profit/calculatortexts.h"
#include "profit/coinlogo.h"
#include "profit/incomechart.h"
#include "profit/profitservices.h"
#include "riglink/farmtotals.h"

#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace T = CalculatorTexts;

namespace {

// Whole numbers for the rig's figures; decimals for prices and the current
// hashrates (the status bar writes up to two decimals).
const QRegularExpression WholeNumber(u"[0-9]{0,9}"_s);
// Up to 12 digits, then optionally a point and up to 8 more. "3.25" passes, a sign or an exponent
// can't be typed. Empty text and a lone point match too, so whatever reads these fields must cope
// with text that is no number.
const QRegularExpression DecimalNumber(u"[0-9]{0,12}(\\.[0-9]{0,8})?"_s);

// The bars of the result pages.
constexpr int BarLeft = 48;
// The bars start at 48, so the longest ends at 48 + 720 = 768, within the tab widget's width of
// 776.
constexpr int MaxBarWidth = 720;
constexpr int BarHeight = 22;
// Used both in the style sheet and in showBar()'s measurement; the two must agree or the text no
// longer fits its bar.
constexpr int BarPadding = 6;
// Top of each coin's row inside a result page, indexed by coinIndex().
const std::array<int, 3> ResultRows = {43, 84, 126};

const QColor PriceGreen(0x00, 0x80, 0x00);
const QColor BiosRed(0xd0, 0x00, 0x00);
const QColor StatusRed(0xb0, 0x00, 0x00);

// The validator is a child of the edit and goes with it.
QLineEdit* numberEdit(QWidget* parent, const QString& name, const QRect& geometry,
                      const QRegularExpression& pattern)
{
    QLineEdit* edit = NamedControls::lineEdit(parent, name, geometry);
    edit->setValidator(new QRegularExpressionValidator(pattern, edit));
    return edit;
}

// Changes a copy of the palette and sets it back, so the label's other colours stay. WindowText is
// the role a label draws its text in.
void setColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void setBold(QWidget* widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

// Not editable, so the current text is one of the box's own items and can serve as a lookup name.
QComboBox* comboBox(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setEditable(false);
    return box;
}

// A bar of the result pages: a label in the coin's colour, written in white.
QLabel* resultBar(QWidget* page, const QString& name, CalculatorCoin coin, int top)
{
    // Starts with width 0 and hidden; showBar() gives it a length once there is a result.
    QLabel* bar = NamedControls::label(page, name, {}, QRect(BarLeft, top, 0, BarHeight));
    bar->setTextFormat(Qt::PlainText);
    bar->setStyleSheet(u"QLabel { background-color: %1; color: white; padding-left: %2px; }"_s.arg(
        CoinLogo::colour(coinName(coin)).name(), QString::number(BarPadding)));
    bar->hide();
    return bar;
}

// Shows a bar with its text, as long as its share of the longest (0 to 1)
// but never shorter than its text.
void showBar(QLabel* bar, const QString& text, double share)
{
    bar->setText(text);
    // Padding counts twice, to leave the same room right of the text as the style sheet puts on
    // its left.
    const int textWidth = bar->fontMetrics().horizontalAdvance(text) + 2 * BarPadding;
    const int length = int(std::clamp(share, 0.0, 1.0) * MaxBarWidth);
    // The inner min keeps the lower bound from passing the upper one, which std::clamp doesn't
    // allow. A share of 0.5 gives 360 pixels; a share of 0.1 gives 72, but a text 150 wide with
    // its padding widens that bar to 150.
    bar->resize(std::clamp(length, std::min(textWidth, MaxBarWidth), MaxBarWidth), BarHeight);
    bar->show();
}

// The coins' prices and yields as fetched so far.
ProfitCalculator::PerCoin prices(const CalculatorFigures& figures)
{
    ProfitCalculator::PerCoin out;
    for (int i = 0; i < 3; ++i)
        out[i] = figures.prices[i].value;
    return out;
}

ProfitCalculator::PerCoin yields(const CalculatorFigures& figures)
{
    ProfitCalculator::PerCoin out;
    for (int i = 0; i < 3; ++i)
        out[i] = figures.yields[i].value;
    return out;
}

} // namespace

// The window deletes itself when closed, so the returned pointer is good only until then; a caller
// that keeps it has to notice the destruction.
CalculatorWindow* CalculatorWindow::open(QWidget* parent, const ProfitContext& context)
{
    // No Qt parent: a window with an owner stays out of the taskbar, and this
    // one has a minimise box. It goes with its owner instead.
    auto* window = new CalculatorWindow(context);
    // The window is the connection's context: if it closes first, the connection goes with it and
    // the owner's end can't delete it a second time.
    if (parent)
        connect(parent, &QObject::destroyed, window, [window] { delete window; });
    NamedControls::showCentred(window, parent);
    // After it shows, so that a message about the data file opens over it.
    window->loadModelData();
    window->refresh();
    return window;
}

// CustomizeWindowHint drops the default title bar buttons, so only the listed ones appear; there
// is no maximise button, as the size is fixed. The built-in models stand in until loadModelData()
// replaces them.
CalculatorWindow::CalculatorWindow(const ProfitContext& context)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_context(context), m_sources(new CalculatorSources(context.web, this)),
      m_models(GpuModelData::builtIn())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(T::WindowTitle);
    setFixedSize(844, 801);
    buildCoinGroups();
    buildSourceLine();
    // Has to exist before any current hashrate changes, because that calls updateChart(), which
    // uses the chart without a check.
    m_chart = new IncomeChart(this);
    m_chart->setObjectName(u"柱状图控件_收益对比"_s);
    m_chart->setGeometry(24, 162, 792, 216);
    buildRig();
    buildResults();

    m_status = NamedControls::label(this, u"标签_数据状态"_s, {}, QRect(28, 764, 776, 34));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setColour(m_status, StatusRed);

    connect(m_sources, &CalculatorSources::figuresChanged, this, &CalculatorWindow::showFigures);
    connect(m_sources, &CalculatorSources::finished, this, &CalculatorWindow::fetchFinished);
    // From here on every control exists, which these three calls rely on. chooseModel() is called
    // by hand because the model box was filled before its signal was connected.
    fillCurrentHashrates();
    chooseModel(m_model->currentText());
    updateChart();
}

// Builds one group box per coin and stores the controls that change later in m_coins. Positions
// within a group are relative to that group.
void CalculatorWindow::buildCoinGroups()
{
    using namespace NamedControls;
    const std::array<int, 3> lefts = {16, 304, 592};
    // This local array hides the yields() helper inside this function.
    const std::array<QString, 3> yields = {T::ZecYieldBeforeData, T::EthYieldBeforeData,
                                           T::EtcYieldBeforeData};
    const std::array<QString, 3> units = {T::ZecCurrentUnit, T::EthCurrentUnit, T::EtcCurrentUnit};
    for (CalculatorCoin c : CalculatorCoins) {
        const int i = coinIndex(c);
        const QString name = coinName(c);
        auto* group = new QGroupBox(this);
        group->setObjectName(u"分组框_"_s + name);
        group->setGeometry(lefts[i], 16, 232, 112);

        QLabel* logo = label(group, u"图片框_"_s + name, {}, QRect(10, 24, 64, 64));
        logo->setPixmap(CoinLogo::picture(name, 64));

        CoinControls& controls = coin(c);
        controls.price = label(group, u"标签_%1报价"_s.arg(name), T::PriceBeforeData, QRect(80, 18, 146, 22));
        setBold(controls.price);
        setColour(controls.price, PriceGreen);
        controls.yield = label(group, u"标签_%1难度"_s.arg(name), yields[i], QRect(79, 44, 150, 22));
        controls.current =
            numberEdit(group, u"编辑框_%1当前算力"_s.arg(name), QRect(96, 76, 80, 22), DecimalNumber);
        label(group, u"标签_%1当前算力单位"_s.arg(name), units[i], QRect(184, 76, 44, 22));
        // textChanged also fires when code sets the text, so fillCurrentHashrates() redraws the
        // chart just as typing does.
        connect(controls.current, &QLineEdit::textChanged, this, &CalculatorWindow::updateChart);
    }
}

void CalculatorWindow::buildSourceLine()
{
    using namespace NamedControls;
    label(this, u"标签_数据来源说明"_s, T::Sources, QRect(24, 133, 340, 24));
    label(this, u"标签_数据更新于"_s, T::UpdatedAt, QRect(436, 133, 84, 24));
    // Stays empty until a fetch ends with at least one figure.
    m_updated = label(this, u"标签_数据更新时间"_s, {}, QRect(520, 133, 170, 24));
    m_refresh = button(this, u"按钮_刷新"_s, T::Refresh, QRect(704, 133, 80, 24));
    connect(m_refresh, &QPushButton::clicked, this, &CalculatorWindow::refresh);
}

// Builds the model choice and the rig's entry fields. They stay blank here; chooseModel() fills
// all of them but the electricity price, which only the operator enters.
void CalculatorWindow::buildRig()
{
    using namespace NamedControls;
    m_version = label(this, u"标签_算力版本说明"_s, {}, QRect(140, 384, 600, 20));
    m_version->setTextFormat(Qt::PlainText);

    m_model = comboBox(this, u"组合框_显卡"_s, QRect(28, 408, 104, 24));
    m_model->addItems(T::GpuModels);
    // Gets its single entry from chooseModel().
    m_cards = comboBox(this, u"组合框_卡数"_s, QRect(140, 408, 64, 24));
    label(this, u"标签_整机成本"_s, T::RigCost, QRect(220, 408, 92, 24));
    m_rigCost = numberEdit(this, u"编辑框_整机成本"_s, QRect(312, 408, 80, 24), WholeNumber);
    label(this, u"标签_电费价格"_s, T::ElectricityPrice, QRect(412, 408, 92, 24));
    m_electricity = numberEdit(this, u"编辑框_电费价格"_s, QRect(504, 408, 64, 24), DecimalNumber);
    label(this, u"标签_电费单位"_s, T::ElectricityUnit, QRect(572, 408, 48, 24));

    m_bios = label(this, u"标签_BIOS说明"_s, {}, QRect(144, 431, 600, 22));
    m_bios->setTextFormat(Qt::PlainText);
    setColour(m_bios, BiosRed);

    label(this, u"标签_整机功耗"_s, T::RigPower, QRect(120, 457, 100, 24));
    label(this, u"标签_整机算力"_s, T::RigHashrate, QRect(320, 457, 100, 24));
    const std::array<int, 3> tops = {484, 516, 549};
    const std::array<QString, 3> rigUnits = {T::ZecRigUnit, T::MhashRigUnit, T::MhashRigUnit};
    for (CalculatorCoin c : CalculatorCoins) {
        const int i = coinIndex(c);
        const QString name = coinName(c);
        CoinControls& controls = coin(c);
        setBold(label(this, u"标签_%1功耗速度"_s.arg(name), name, QRect(60, tops[i], 50, 24)));
        controls.power =
            numberEdit(this, u"编辑框_%1功耗"_s.arg(name), QRect(120, tops[i], 100, 24), WholeNumber);
        label(this, u"标签_%1W"_s.arg(name), T::Watts, QRect(226, tops[i], 24, 24));
        controls.hashrate =
            numberEdit(this, u"编辑框_%1算力"_s.arg(name), QRect(320, tops[i], 100, 24), WholeNumber);
        label(this, u"标签_%1算力单位"_s.arg(name), rigUnits[i], QRect(426, tops[i], 80, 24));
    }
    QPushButton* calculate = button(this, u"按钮_计算"_s, T::Calculate, QRect(616, 476, 48, 88));
    connect(calculate, &QPushButton::clicked, this, &CalculatorWindow::calculate);
    // Connected last: adding the models above already selects one, and chooseModel() at that
    // moment would write to edits not yet created.
    connect(m_model, &QComboBox::currentTextChanged, this, &CalculatorWindow::chooseModel);
}

void CalculatorWindow::buildResults()
{
    using namespace NamedControls;
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(u"选择夹_计算结果"_s);
    tabs->setGeometry(28, 581, 776, 180);
    // Created without a parent; addTab() hands the page to the tab widget, which then owns it.
    auto* output = new QWidget;
    auto* payback = new QWidget;
    tabs->addTab(output, T::DailyOutputPage);
    tabs->addTab(payback, T::PaybackPage);
    for (CalculatorCoin c : CalculatorCoins) {
        const QString name = coinName(c);
        const int top = ResultRows[coinIndex(c)];
        setBold(label(output, u"标签_%1日产出"_s.arg(name), name, QRect(8, top, 40, BarHeight)));
        setBold(label(payback, u"标签_%1回本周期"_s.arg(name), name, QRect(8, top, 40, BarHeight)));
        coin(c).outputBar = resultBar(output, u"标签_%1日产出图"_s.arg(name), c, top);
        coin(c).paybackBar = resultBar(payback, u"标签_%1回本周期图"_s.arg(name), c, top);
    }
}

// Runs once, from the constructor, so later changes of the totals don't overwrite what the
// operator typed. A coin with no total gets 0.
void CalculatorWindow::fillCurrentHashrates()
{
    // As the status bar shows them: ZEC in H/s, ETH and ETC in Mh/s.
    const QMap<QString, double> totals = StatusTotals::totalsByCoin(m_context.registry);
    for (CalculatorCoin c : CalculatorCoins)
        coin(c).current->setText(StatusTotals::formatNumber(totals.value(coinName(c), 0.0)));
}

// Replaces the built-in models with the loaded data, even when problems were reported. Each
// problem is a line of its own in the run log, but the operator sees them together in one message.
void CalculatorWindow::loadModelData()
{
    const GpuModelData::Loaded loaded = GpuModelData::load(m_context.dataFolder);
    m_models = loaded.data;
    // Replacing m_models doesn't touch the model box, so the selected model has to be applied
    // again to show the loaded figures.
    chooseModel(m_model->currentText());
    if (loaded.problems.isEmpty())
        return;
    for (const QString& problem : loaded.problems)
        m_context.runLog.add(problem);
    m_context.prompter.warn(GpuModelTexts::Title, loaded.problems.join(u'\n'));
}

// Starts a fetch unless one is running. The button stays disabled until fetchFinished() restores
// it.
void CalculatorWindow::refresh()
{
    if (m_sources->isRunning())
        return;
    // Done before the fetch starts, so that a finish signalled from within the call would still
    // leave the button enabled.
    m_refresh->setEnabled(false);
    m_refresh->setText(T::PleaseWait);
    // The service settings are read for each fetch, so a change to them takes effect at the next
    // one.
    m_sources->refresh(ProfitServices::read(m_context.settings));
}

// Runs on every figuresChanged, so some figures may still be outstanding. A fetched value is
// shown, a failed one goes to the formatter without a value, and one that is neither is left
// alone.
void CalculatorWindow::showFigures()
{
    const CalculatorFigures& figures = m_sources->figures();
    for (CalculatorCoin c : CalculatorCoins) {
        const SourceFigure& price = figures.prices[coinIndex(c)];
        const SourceFigure& yield = figures.yields[coinIndex(c)];
        // A figure not fetched yet keeps the text the window opened with.
        if (price.value || price.failed())
            coin(c).price->setText(ProfitCalculator::priceText(price.value));
        if (yield.value || yield.failed())
            coin(c).yield->setText(ProfitCalculator::yieldText(c, yield.value));
    }
    updateChart();
}

// Ends a fetch: restores the button, logs the failures, and stamps the time.
void CalculatorWindow::fetchFinished()
{
    m_refresh->setText(T::Refresh);
    m_refresh->setEnabled(true);
    const CalculatorFigures& figures = m_sources->figures();
    bool anyFigure = false;
    for (const auto* list : {&figures.prices, &figures.yields}) {
        for (const SourceFigure& figure : *list)
            anyFigure = anyFigure || figure.value.has_value();
    }
    // Replaces the notes of the previous fetch, so a service that has recovered drops out of the
    // status line.
    m_fetchNotes = failureNotes(figures);
    for (const QString& note : m_fetchNotes)
        m_context.runLog.add(T::RunLogPrefix + note);
    // With no figure at all the earlier time stays, since nothing on display became newer.
    if (anyFigure)
        m_updated->setText(QDateTime::currentDateTime().toString(T::TimeFormat));
    showNotes();
}

// Passes the hashrates on as raw text, so ProfitCalculator has to deal with empty or half-typed
// entries. Called for each edit and each arriving figure.
void CalculatorWindow::updateChart()
{
    std::array<QString, 3> current;
    for (CalculatorCoin c : CalculatorCoins)
        current[coinIndex(c)] = coin(c).current->text();
    const CalculatorFigures& figures = m_sources->figures();
    m_chart->setDailyIncomes(ProfitCalculator::currentIncomes(current, prices(figures), yields(figures)));
}

// Overwrites the rig's hashrates, powers and cost, including anything typed over them; the
// electricity price stays. Result bars already shown also stay until the next calculate().
void CalculatorWindow::chooseModel(const QString& name)
{
    const GpuModel model = m_models.model(name);
    const auto number = [](int value) {
        return QString::number(value);
    };
    coin(CalculatorCoin::Zec).hashrate->setText(number(model.zecHashrate));
    coin(CalculatorCoin::Eth).hashrate->setText(number(model.ethHashrate));
    coin(CalculatorCoin::Etc).hashrate->setText(number(model.etcHashrate));
    coin(CalculatorCoin::Zec).power->setText(number(model.zecPower));
    coin(CalculatorCoin::Eth).power->setText(number(model.ethPower));
    coin(CalculatorCoin::Etc).power->setText(number(model.etcPower));
    m_rigCost->setText(number(model.rigCost));
    // The card count is for reading only: the file's figures are the whole rig's.
    m_cards->clear();
    m_cards->addItem(model.cards);
    m_bios->setText(model.biosNote);
    m_version->setText(m_models.versionNote());
}

// Reads the rig's fields as text and leaves the checking to ProfitCalculator. The fetched prices
// and yields are taken as they stand, so it can run while a fetch is still going.
void CalculatorWindow::calculate()
{
    ProfitCalculator::RigEntries entries{m_rigCost->text(), m_electricity->text(), {}, {}};
    for (CalculatorCoin c : CalculatorCoins) {
        entries.power[coinIndex(c)] = coin(c).power->text();
        entries.hashrate[coinIndex(c)] = coin(c).hashrate->text();
    }
    const CalculatorFigures& figures = m_sources->figures();
    const ProfitCalculator::RigResult result =
        ProfitCalculator::calculate(entries, prices(figures), yields(figures));
    // Returns before anything is changed: the bars and notes of the last complete calculation
    // remain.
    if (!result.missing.isEmpty()) {
        m_context.prompter.warn(T::FieldsIncompleteTitle,
                                T::FieldsIncomplete.arg(result.missing.join(T::ListJoiner)));
        return;
    }
    m_calculationNotes = result.notes;
    for (CalculatorCoin c : CalculatorCoins) {
        const int i = coinIndex(c);
        showBar(coin(c).outputBar, ProfitCalculator::outputText(c, result.outputs[i]),
                result.outputShares[i]);
        showBar(coin(c).paybackBar, ProfitCalculator::paybackText(c, result.paybacks[i]),
                result.paybackShares[i]);
    }
    showNotes();
}

// The two lists are kept apart so that a new fetch or a new calculation replaces its own notes
// without losing the other's. Two empty lists clear the line.
void CalculatorWindow::showNotes()
{
    const QString text = (m_fetchNotes + m_calculationNotes).join(T::NotesSeparator);
    m_status->setText(text);
    // The label has a fixed height, so a long text may be cut off there; the tooltip holds it in
    // full.
    m_status->setToolTip(text);
}

// A plain QWidget doesn't close on Escape as a dialog does, so it's done here. Other keys go on to
// the base class.
void CalculatorWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
