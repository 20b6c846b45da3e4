/*
 * Drives the rig settings window through its own actions, cells and inputs while agent processes
 * talk to a monitor running in the test. A test starts the service, lets the agents register,
 * turns their names into registry keys and opens the window on those keys. What the operator does
 * then travels through the window and the service to the agents, and is checked at both ends: in
 * prompts, labels, grid cells and log, and in what the agents printed. Agents answer in their own
 * time, so their effects are polled with a timeout.
 */
#include "tst_settingswindow.h"

#include "base/iothread.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "rigconfig/configloader.h"
#include "rigconfig/rigsettingsmodel.h"
#include "rigconfig/rigsettingswindow.h"
#include "riglink/commandbatch.h"
#include "riglink/monitorservice.h"
#include "riglink/rigregistry.h"
#include "support/agentfarm.h"
#include "support/manualclock.h"
#include "support/recordingprompter.h"
#include "support/testaddresses.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int TimeoutMs = AgentFarm::TimeoutMs;

// Scans the registry for the first rig with this name. 0 stands for "not registered", so callers
// can poll until no 0 is left.
RigKey keyOfMiner(const RigRegistry& registry, const QString& miner)
{
    for (RigKey key : registry.keys())
        if (registry.find(key)->miner == miner)
            return key;
    return 0;
}

// The monitor's objects as the program wires them, on a port of their own.
struct Monitor {
    // Declaration order matters: members are built top to bottom, and later ones take references
    // to earlier ones, such as batch to the registry and link of service. Destruction runs the
    // other way.
    QTemporaryDir dir;
    ManualClock clock{QDateTime::currentDateTime()};
    Settings settings{dir.filePath(u"config.ini"_s), dir.filePath(u"install.ini"_s)};
    RunLog log{clock};
    RecordingPrompter prompter;
    IoThread io;
    MonitorService service{settings, log, prompter, clock, io, 0};
    CommandBatch batch{service.registry(), service.link(), log, prompter};
    RigSettingsContext context{service, batch, log, prompter, settings};

    // Keeps the order of the names, with 0 in the place of a rig that is not registered, so
    // keys[4] belongs to miners[4].
    QList<RigKey> keys(const QStringList& miners)
    {
        QList<RigKey> out;
        for (const QString& miner : miners)
            out << keyOfMiner(service.registry(), miner);
        return out;
    }
};

QStringList logTexts(const RunLog& log)
{
    QStringList out;
    for (const RunLogEntry& e : log.entries())
        out << e.text;
    return out;
}

QString labelText(const QWidget* window, const QString& name)
{
    // A missing label yields a text that no expected value matches, so the comparison fails
    // readably instead of dereferencing null.
    const auto* label = window->findChild<QLabel*>(name);
    return label ? label->text() : u"<no label>"_s;
}

} // namespace

void SettingsWindowTest::init()
{
    // A skip in init() also skips the test function about to run.
    if (!AgentFarm::available())
        QSKIP("rigagent has not been built");
}

void SettingsWindowTest::loadEditSend()
{
    Monitor m;
    QVERIFY(m.service.start());
    AgentFarm farm;
    farm.start(m.service.port(), u"wa"_s, 4, {u"--coins"_s, u"ETH"_s, u"--card"_s, u"A"_s});
    const int lone = farm.start(m.service.port(), u"wb"_s, 1, {u"--coins"_s, u"ETH"_s});
    const QStringList miners{u"wa0001"_s, u"wa0002"_s, u"wa0003"_s, u"wa0004"_s, u"wb0001"_s};
    // Keys are taken only after all five names resolve; an earlier snapshot could hold a 0.
    QTRY_VERIFY_WITH_TIMEOUT(!m.keys(miners).contains(0), TimeoutMs);
    const QList<RigKey> keys = m.keys(miners);
    farm.kill(lone);
    // The window must open after the monitor has noticed the loss, so that the load counts are
    // fixed: 5 rigs, 4 fetched, 1 failed.
    QTRY_VERIFY_WITH_TIMEOUT(!m.service.registry().find(keys[4])->online, TimeoutMs);

    RigSettingsWindow* window = RigSettingsWindow::open(nullptr, m.context, keys);
    QCOMPARE(window->windowTitle(), u"矿机设置（双击全屏）"_s);
    QCOMPARE(window->size(), QSize(1700, 449));
    QTRY_COMPARE_WITH_TIMEOUT(
        labelText(window, u"标签_进度"_s),
        u"已选矿机配置全部加载完成，共计加载：5台矿机，其中成功获取：4台，获取失败：1台！"_s, TimeoutMs);
    QCOMPARE(labelText(window, u"标签_完成"_s), u"已经完成已选矿机加载：5台！"_s);

    // Edit wa0001's wallet in its cell, as the operator does.
    auto* grid = window->findChild<QTableView*>(u"高级表格_矿机设置"_s);
    QVERIFY(grid);
    const QString wallet = u"0x"_s + QString(40, u'c');
    const QModelIndex cell = grid->model()->index(0, int(SettingsColumn::Wallet));
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto* editor = grid->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, u" "_s + wallet + u" "_s); // blanks around a pasted address are dropped
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(cell.data().toString(), wallet); // the view commits on its next turn
    QVERIFY(cell.data(RigSettingsModel::EditedRole).toBool());

    // Drops earlier prompts, so the exact list below holds only the confirmation and the result of
    // this send.
    m.prompter.clear();
    window->findChild<QAction*>(u"确认并更改设置"_s)->trigger();
    QCOMPARE(m.prompter.texts(),
             (QStringList{u"修改矿机设置会自动重启挖矿程序，确认修改"_s, u"设置发送成功"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(
        farm.printed(0).contains("wa0001\t<SD:6>{%miner:wa0001!%wallet:" + wallet.toUtf8() + "!"), TimeoutMs);
    QCOMPARE(labelText(window, u"标签_完成"_s), u"设置发送成功"_s);
    QCOMPARE(grid->model()->index(0, int(SettingsColumn::Status)).data().toString(), u"钱包效验成功"_s);
    // The edited mark set by typing is gone once the change has been sent.
    QVERIFY(!cell.data(RigSettingsModel::EditedRole).toBool());

    // Loaded again, the row shows what the rig now holds.
    window->findChild<QAction*>(u"重新获取矿机配置"_s)->trigger();
    // The killed wb0001 is still among the window's rigs, and the failure text is the expected end
    // of this reload. wa0001 must show the new wallet all the same.
    QTRY_COMPARE_WITH_TIMEOUT(labelText(window, u"标签_完成"_s), u"重新获取配置命令发送失败"_s, TimeoutMs);
    QCOMPARE(cell.data().toString(), wallet);
    QCOMPARE(m.service.registry().find(keys[0])->config.wallet, wallet);
    window->close();
    m.service.stop();
}

void SettingsWindowTest::xmrSwitchLeavesNvidiaRigs()
{
    Monitor m;
    QVERIFY(m.service.start());
    AgentFarm farm;
    // One index covers both xa rigs, so their output is read together and told apart by the name
    // that starts each expected text.
    const int amd = farm.start(m.service.port(), u"xa"_s, 2, {u"--coins"_s, u"ETH"_s, u"--card"_s, u"A"_s});
    const int nvidia =
        farm.start(m.service.port(), u"xn"_s, 1, {u"--coins"_s, u"ETH"_s, u"--card"_s, u"N"_s});
    const QStringList miners{u"xa0001"_s, u"xa0002"_s, u"xn0001"_s};
    QTRY_VERIFY_WITH_TIMEOUT(!m.keys(miners).contains(0), TimeoutMs);
    const QList<RigKey> keys = m.keys(miners);

    RigSettingsWindow* window = RigSettingsWindow::open(nullptr, m.context, keys);
    // The switch starts from a finished load, with ETH in the grid.
    QTRY_VERIFY_WITH_TIMEOUT(!window->loader().isLoading(), TimeoutMs);
    window->findChild<QAction*>(u"一键切换币种"_s)->trigger();
    auto* coin = window->findChild<QComboBox*>(u"组合框_币种"_s);
    QVERIFY(coin);
    coin->setCurrentText(u"XMR"_s);
    const QString wallet = TestAddresses::validWallet(u"XMR"_s);
    QTest::keyClicks(window->findChild<QLineEdit*>(u"编辑框_钱包"_s), wallet);
    m.prompter.clear();
    QTest::mouseClick(window->findChild<QPushButton*>(u"按钮_一键切换币种"_s), Qt::LeftButton);

    // The refusal has to come first and name the rig that was left out.
    QCOMPARE(m.prompter.messages().first().title, u"选择币种错误"_s);
    QVERIFY(m.prompter.messages().first().text.startsWith(u"币种选择错误，当前矿机为N卡矿机，暂不支持XMR"_s));
    QVERIFY(m.prompter.messages().first().text.contains(u"xn0001"_s));
    for (const QString& rig : {u"xa0001"_s, u"xa0002"_s}) {
        QTRY_VERIFY_WITH_TIMEOUT(farm.printed(amd).contains(rig.toUtf8() + "\t<SD:7>{ %coin:XMR!"),
                                 TimeoutMs);
        QVERIFY(logTexts(m.log).contains(rig + u"，切换币种成功"_s));
    }
    // Checked after both AMD rigs have printed their command, when the switch has demonstrably
    // gone out.
    QVERIFY(!farm.printed(nvidia).contains("<SD:7>"));

    // The AMD rigs report their new coin; the grid shows it after the next load.
    QTRY_COMPARE_WITH_TIMEOUT(m.service.registry().find(keys[0])->coin, u"XMR"_s, TimeoutMs);
    const QModelIndex coinCell = window->model().index(0, int(SettingsColumn::Coin));
    // The registry already says XMR while the cell keeps ETH: the grid shows the last load, not
    // live values.
    QCOMPARE(coinCell.data().toString(), u"ETH"_s);
    window->findChild<QAction*>(u"重新获取矿机配置"_s)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(coinCell.data().toString(), u"XMR"_s, TimeoutMs);
    QCOMPARE(window->model().index(0, int(SettingsColumn::Wallet)).data().toString(), wallet);
    // Row 2 is xn0001, the third key; it got no switch and stays on ETH.
    QCOMPARE(window->model().index(2, int(SettingsColumn::Coin)).data().toString(), u"ETH"_s);
    window->close();
    m.service.stop();
}
