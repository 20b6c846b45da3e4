/*
 * Drives the coin switch window the way an operator does, with keys and mouse clicks, and checks
 * what reaches the rigs, the message prompter and the run log. Most tests build a Farm, open the
 * window on its rigs, fill in the controls through the helpers and press a button. The window
 * closes and deletes itself once the switch is carried out or cancelled, and stays open when the
 * input is wrong. The last test uses real message boxes instead of recorded ones, to see that a
 * refusal is still there after its window has gone.
 */
#include "tst_coinswitchwindow.h"

#include "rigconfig/tablefarm.h"

#include "base/runlog.h"
#include "console/widgetprompter.h"
#include "rigconfig/coinswitchwindow.h"
#include "rigconfig/configvalues.h"
#include "riglink/commandbatch.h"
#include "support/manualclock.h"
#include "support/recordingprompter.h"
#include "support/testaddresses.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// openWindow() finds the window by this title, so it has to match the title the window sets,
// character for character.
const QString Title = u"一键切换币种"_s;

// Rigs r1, r2, ... with the given cards, all online; the sink records what each got.
struct Farm : TableFarm {
    // Keys in the order the rigs were added. The expected receivers, messages and log lines follow
    // the same order.
    QList<RigKey> targets;

    // Each entry adds one rig with that card, so {"N", "A"} gives r1 with N and r2 with A.
    explicit Farm(const QStringList& cards = {u"A"_s})
    {
        // The name is built before add() runs, so rigs.size() + 1 is 1 for the first rig.
        for (const QString& card : cards)
            targets << add(u"r%1"_s.arg(rigs.size() + 1), card, true);
    }
};

// The open coin switch window; fails the test when there is none.
QWidget* openWindow(Farm& farm)
{
    // The window goes on using the farm's batch and prompter after open() returns, so the Farm has
    // to live for as long as the test operates the window.
    CoinSwitchWindow::open(nullptr, farm.targets, farm.batch, farm.prompter);
    // The window is looked up among the visible top-level widgets, since the call above hands none
    // back.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == Title)
            return window;
    // Null does not fail a test by itself, so each caller verifies the pointer before it uses a
    // control.
    return nullptr;
}

// Searches by type and object name together. A control that exists with another type also gives
// null, and the warning puts the name in the test output. With QWidget as the type any control of
// that name is found.
template <typename T> T* control(QWidget* window, const QString& name)
{
    auto* widget = window->findChild<T*>(name);
    if (!widget)
        qWarning("no control %s", qPrintable(name));
    return widget;
}

// This helper and those below tie the suite to the window's object names: a control renamed there
// is no longer found here.
QComboBox* coinList(QWidget* w)
{
    return control<QComboBox>(w, u"组合框_币种"_s);
}
QComboBox* poolList(QWidget* w)
{
    return control<QComboBox>(w, u"组合框_矿池"_s);
}
QComboBox* secondCoinList(QWidget* w)
{
    return control<QComboBox>(w, u"组合框_币种副"_s);
}
QLineEdit* walletBox(QWidget* w)
{
    return control<QLineEdit>(w, u"编辑框_钱包"_s);
}
QLineEdit* weightBox(QWidget* w)
{
    return control<QLineEdit>(w, u"编辑框_双挖权重"_s);
}
QLineEdit* dualWalletBox(QWidget* w)
{
    return control<QLineEdit>(w, u"编辑框_钱包副"_s);
}
QCheckBox* dualBox(QWidget* w)
{
    return control<QCheckBox>(w, u"选择框_启动双挖"_s);
}

// The inputs that are enabled only while the dual mining box is ticked, kept together so that the
// tests check them as a group.
QList<QWidget*> dualInputs(QWidget* w)
{
    return {secondCoinList(w), weightBox(w), dualWalletBox(w)};
}

// Picks an entry of a drop-down list with the keyboard, as the operator would.
void choose(QComboBox* list, int index)
{
    // Home gives a known start whatever was selected before. Index 2 then takes two presses of
    // Down, and the list passes through entries 0 and 1 on its way, with the window reacting to
    // each.
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    // A press of Down at the end of the list changes nothing, so an index that is too large shows
    // up here. The macro returns from this helper only; the test function itself runs on, marked
    // as failed.
    QCOMPARE(list->currentIndex(), index);
}

void chooseCoin(QWidget* window, const QString& coin)
{
    // Relies on the window listing the coins in the order of mainCoins(). An unknown coin gives
    // -1, which the comparison in choose() reports.
    choose(coinList(window), int(ConfigValues::mainCoins().indexOf(coin)));
}

void click(QWidget* window, const QString& button)
{
    QTest::mouseClick(control<QPushButton>(window, button), Qt::LeftButton);
}

} // namespace

// Runs after each test function and each data row, including failed ones, so a window left open
// cannot be found by title in the next one.
void CoinSwitchWindowTest::cleanup()
{
    // Drop-down lists keep their pop-ups as top-level widgets of their own,
    // deleted with their window: only windows without a parent go here.
    QList<QPointer<QWidget>> windows;
    // The windows are collected before the first is deleted. Deleting one can take others with it;
    // their QPointer then turns null, and deleting null does nothing.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!window->parentWidget())
            windows.append(window);
    for (const QPointer<QWidget>& window : std::as_const(windows))
        delete window.data();
}

void CoinSwitchWindowTest::opensAsDesigned()
{
    Farm farm;
    QWidget* window = openWindow(farm);
    QVERIFY(window);
    QCOMPARE(window->size(), QSize(548, 344));
    // Equal minimum and maximum sizes mean that the operator cannot resize the window, so the
    // fixed positions below hold.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->windowModality(), Qt::NonModal);
    // The tests that wait for their QPointer to become null depend on this attribute: without it a
    // closed window would only be hidden.
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));

    // As designed, but for the three dual labels, which reach to the control
    // they name so that their texts show whole.
    const QList<QPair<QString, QRect>> controls = {
        {u"标签_币种"_s, {32, 16, 56, 24}},         {u"组合框_币种"_s, {121, 16, 56, 20}},
        {u"标签_矿池"_s, {32, 64, 56, 24}},         {u"组合框_矿池"_s, {121, 61, 136, 24}},
        {u"标签_钱包"_s, {32, 112, 56, 24}},        {u"编辑框_钱包"_s, {121, 110, 384, 24}},
        {u"选择框_启动双挖"_s, {121, 159, 80, 24}}, {u"标签_双挖币种"_s, {32, 208, 88, 24}},
        {u"组合框_币种副"_s, {121, 208, 135, 20}},  {u"标签_双挖权重"_s, {283, 208, 70, 24}},
        {u"编辑框_双挖权重"_s, {355, 208, 64, 24}}, {u"标签_双挖钱包"_s, {32, 256, 88, 24}},
        {u"编辑框_钱包副"_s, {121, 256, 384, 24}},  {u"按钮_一键切换币种"_s, {318, 302, 88, 24}},
        {u"按钮_取消"_s, {430, 302, 88, 24}},
    };
    // The positions are relative to each control's parent, and QWidget as the type lets one loop
    // cover labels, lists, boxes and buttons.
    for (const auto& [name, geometry] : controls) {
        QWidget* widget = control<QWidget>(window, name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->geometry(), geometry);
    }

    QCOMPARE(coinList(window)->currentText(), u"ZEC"_s);
    QStringList coins, pools, secondCoins;
    for (int i = 0; i < coinList(window)->count(); ++i)
        coins << coinList(window)->itemText(i);
    for (int i = 0; i < poolList(window)->count(); ++i)
        pools << poolList(window)->itemText(i);
    for (int i = 0; i < secondCoinList(window)->count(); ++i)
        secondCoins << secondCoinList(window)->itemText(i);
    QCOMPARE(coins, (QStringList{u"ZEC"_s, u"BTG"_s, u"ETH"_s, u"ETC"_s, u"ETP"_s, u"XMR"_s}));
    // Only the first five pools are pinned here. dualFollowsCoin() compares the whole list for
    // each coin.
    QCOMPARE(pools.mid(0, 5), (QStringList{u"ZEC星火新地址"_s, u"ZEC星火旧地址"_s, u"ZEC鱼池-cn"_s,
                                           u"ZECD池-cn"_s, u"ZEC蚂蚁-cn"_s}));
    QCOMPARE(secondCoins, (QStringList{u"SC"_s, u"DCR"_s, u"LBC"_s, u"PASC"_s}));
    QVERIFY(!coinList(window)->isEditable());
    QVERIFY(!poolList(window)->isEditable());
    QVERIFY(walletBox(window)->text().isEmpty());
    // The window opens on ZEC, which cannot be mined together with a second coin, so the box and
    // its inputs start disabled.
    QVERIFY(!dualBox(window)->isEnabled());
    for (QWidget* input : dualInputs(window))
        QVERIFY(!input->isEnabled());
}

void CoinSwitchWindowTest::dualFollowsCoin_data()
{
    QTest::addColumn<QString>("coin");
    QTest::addColumn<bool>("canDual");
    // The expected value comes from ConfigValues itself, so the test checks that the window agrees
    // with that table, and a new main coin gets its row without a change here.
    for (const QString& coin : ConfigValues::mainCoins())
        QTest::addRow("%s", qPrintable(coin)) << coin << ConfigValues::isDualCapable(coin);
}

void CoinSwitchWindowTest::dualFollowsCoin()
{
    QFETCH(QString, coin);
    QFETCH(bool, canDual);

    Farm farm;
    QWidget* window = openWindow(farm);
    QVERIFY(window);
    // Dual mining ticked for ETH first: switching to a coin that mines alone drops it.
    chooseCoin(window, u"ETH"_s);
    QTest::mouseClick(dualBox(window), Qt::LeftButton);
    QVERIFY(dualBox(window)->isChecked());
    // The coin has to be arrived at from another one, or no change would be seen. For ETH the way
    // is ETH, ZEC, ETH; for XMR the selection is still ETH before the last step.
    chooseCoin(window, coin == u"ETH" ? u"ZEC"_s : u"ETH"_s);
    chooseCoin(window, coin);

    QStringList pools;
    for (int i = 0; i < poolList(window)->count(); ++i)
        pools << poolList(window)->itemText(i);
    // The pools must be replaced on a change of coin, not added to those of the coin before.
    QCOMPARE(pools, ConfigValues::pools(coin));

    QCOMPARE(dualBox(window)->isEnabled(), canDual);
    if (!canDual) {
        QVERIFY(!dualBox(window)->isChecked());
        // A click on the disabled box must not tick it, and the inputs must stay disabled after
        // it.
        QTest::mouseClick(dualBox(window), Qt::LeftButton);
        QVERIFY(!dualBox(window)->isChecked());
        for (QWidget* input : dualInputs(window))
            QVERIFY(!input->isEnabled());
        return;
    }
    // On its way through the list the selection passes coins that drop the tick, so the box may be
    // in either state here. It is brought to unticked first, so that the clicks below mean on and
    // then off.
    if (dualBox(window)->isChecked())
        QTest::mouseClick(dualBox(window), Qt::LeftButton);
    for (QWidget* input : dualInputs(window))
        QVERIFY(!input->isEnabled());
    QTest::mouseClick(dualBox(window), Qt::LeftButton);
    for (QWidget* input : dualInputs(window))
        QVERIFY2(input->isEnabled(), qPrintable(input->objectName()));
    QTest::mouseClick(dualBox(window), Qt::LeftButton);
    for (QWidget* input : dualInputs(window))
        QVERIFY(!input->isEnabled());
}

// Each row leads to exactly one message, so the rows also fix which check speaks first when
// several inputs are wrong.
void CoinSwitchWindowTest::wrongInput_data()
{
    QTest::addColumn<QString>("coin");
    QTest::addColumn<QString>("wallet");
    QTest::addColumn<bool>("dual");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("dualWallet");
    QTest::addColumn<QString>("message");

    const QString walletEmpty = u"批量切换币种钱包不能为空。"_s;
    const QString dualEmpty = u"批量切换币种双挖钱包和双挖权重不能为空。"_s;
    QTest::newRow("no wallet") << u"ZEC"_s << QString() << false << QString() << QString() << walletEmpty;
    // Blanks around a wallet are dropped before the check, so a wallet of blanks alone counts as
    // empty.
    QTest::newRow("blanks only") << u"XMR"_s << u"   "_s << false << QString() << QString() << walletEmpty;
    // "0xabc" is far too short for an ETH wallet, yet the message expected is about the missing
    // dual fields. Empty fields are therefore reported before a wrong format, and the weight's
    // range in a row below is as well.
    QTest::newRow("dual without dual wallet")
        << u"ETH"_s << u"0xabc"_s << true << u"30"_s << QString() << dualEmpty;
    QTest::newRow("dual without weight")
        << u"ETC"_s << u"0xabc"_s << true << QString() << u"scw"_s << dualEmpty;
    QTest::newRow("weight 0") << u"ETH"_s << u"0xabc"_s << true << u"0"_s << u"scw"_s
                              << u"批量切换币种双挖权重必须是1到99的整数。"_s;
    // A valid XMR wallet without its last character: 94 instead of 95, as when a copy misses the
    // end.
    QTest::newRow("typo in the wallet")
        << u"XMR"_s << TestAddresses::validWallet(u"XMR"_s).chopped(1) << false << QString() << QString()
        << u"批量切换币种钱包格式错误，请检查钱包地址。"_s;
    // '!' separates the fields of the command and '}' ends it, as the lines in switchSends_data()
    // show. The wallet is malformed too, but the characters that would break the command are named
    // first.
    QTest::newRow("wallet that cannot travel") << u"ETP"_s << u"0x!"_s << false << QString() << QString()
                                               << u"批量切换币种的输入中含有无法发送的字符（! } 或换行）。"_s;
}

void CoinSwitchWindowTest::wrongInput()
{
    QFETCH(QString, coin);
    QFETCH(QString, wallet);
    QFETCH(bool, dual);
    QFETCH(QString, weight);
    QFETCH(QString, dualWallet);
    QFETCH(QString, message);

    Farm farm;
    QWidget* window = openWindow(farm);
    QVERIFY(window);
    chooseCoin(window, coin);
    // The text is typed key by key, so any limit the edit box sets on its input takes part in the
    // test.
    QTest::keyClicks(walletBox(window), wallet);
    if (dual) {
        QTest::mouseClick(dualBox(window), Qt::LeftButton);
        QTest::keyClicks(weightBox(window), weight);
        QTest::keyClicks(dualWalletBox(window), dualWallet);
    }
    click(window, u"按钮_一键切换币种"_s);

    // One message and no second one: the first wrong input ends the check.
    QCOMPARE(farm.prompter.messages().size(), 1);
    const auto& shown = farm.prompter.messages().first();
    QCOMPARE(shown.kind, RecordingPrompter::Message::Kind::Warn);
    QCOMPARE(shown.title, u"填写错误"_s);
    QCOMPARE(shown.text, message);
    QVERIFY(farm.sent.isEmpty());
    QVERIFY(farm.log.entries().empty());
    // Lets posted events run, so that a close that was only scheduled would be noticed by the next
    // line.
    QApplication::processEvents();
    QVERIFY(window->isVisible()); // the operator corrects the input in place
}

void CoinSwitchWindowTest::cancelSendsNothing()
{
    Farm farm;
    // A QPointer, because the window deletes itself on cancel and a plain pointer would be left
    // dangling.
    QPointer<QWidget> window = openWindow(farm);
    QVERIFY(window);
    QTest::keyClicks(walletBox(window), u"t1abc"_s);
    click(window, u"按钮_取消"_s);
    // Waits with the event loop running, as the deletion may come after the click has returned.
    // The incomplete wallet "t1abc" must bring up no message, since cancelling skips the input
    // check.
    QTRY_VERIFY(window.isNull());
    QVERIFY(farm.sent.isEmpty());
    QVERIFY(farm.prompter.messages().isEmpty());
    QVERIFY(farm.log.entries().empty());
}

// Each row gives the input, the rigs, and all that must come of it: who receives the line, its
// exact text, the messages and the log.
void CoinSwitchWindowTest::switchSends_data()
{
    QTest::addColumn<QString>("coin");
    QTest::addColumn<int>("pool");       // index in the coin's list
    QTest::addColumn<QString>("wallet"); // typed as is
    QTest::addColumn<bool>("dual");
    QTest::addColumn<int>("secondCoin");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("dualWallet");
    QTest::addColumn<QStringList>("cards");     // rigs r1, r2, ...
    QTest::addColumn<QStringList>("receivers"); // in order
    QTest::addColumn<QString>("line");          // what each receiver got, without its line end
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("log");

    using TestAddresses::validWallet;
    const QString eth = validWallet(u"ETH"_s);
    const QString zec = validWallet(u"ZEC"_s);
    const QString xmr = validWallet(u"XMR"_s);
    // Second coin 1 is DCR in the list SC, DCR, LBC, PASC. The blanks typed around both wallets
    // are missing from the line, and a rig with A and one with N get the same text.
    QTest::newRow("ETH dual, blanks around the wallets")
        << u"ETH"_s << 1 << u"  "_s + eth + u"  "_s << true << 1 << u"30"_s << u" dcrw "_s
        << QStringList{u"A"_s, u"N"_s} << QStringList{u"r1"_s, u"r2"_s}
        << u"<SD:7>{ %coin:ETH!%pool:星火华北!%wallet:"_s + eth +
               u"!%ddig:1!%dcoin:DCR!%weight:30!%dwallet:dcrw!}"_s
        << QStringList() << QStringList{u"r1，切换币种成功"_s, u"r2，切换币种成功"_s};
    // For a rig with N the coin goes out as ZECN although ZEC was picked. Without dual mining
    // %ddig is 0 and the other dual fields are sent empty but not left out.
    QTest::newRow("ZEC on NVIDIA") << u"ZEC"_s << 0 << zec << false << 0 << QString() << QString()
                                   << QStringList{u"N"_s} << QStringList{u"r1"_s}
                                   << u"<SD:7>{ %coin:ZECN!%pool:ZEC星火新地址!%wallet:"_s + zec +
                                          u"!%ddig:0!%dcoin:!%weight:!%dwallet:!}"_s
                                   << QStringList() << QStringList{u"r1，切换币种成功"_s};
    // r1 has N and is refused, r2 has A and is switched: a refusal leaves out the one rig and does
    // not stop the batch. The message lists the refused rigs, while the log has a line for each
    // rig.
    QTest::newRow("XMR leaves NVIDIA out")
        << u"XMR"_s << 3 << xmr << false << 0 << QString() << QString() << QStringList{u"N"_s, u"A"_s}
        << QStringList{u"r2"_s}
        << u"<SD:7>{ %coin:XMR!%pool:minergate!%wallet:"_s + xmr + u"!%ddig:0!%dcoin:!%weight:!%dwallet:!}"_s
        << QStringList{u"币种选择错误，当前矿机为N卡矿机，暂不支持XMR\nr1"_s}
        << QStringList{u"r1，币种选择错误，当前矿机为N卡矿机，暂不支持XMR"_s, u"r2，切换币种成功"_s};
    // Nothing to switch: the operator is told why, in the message and the run log.
    QTest::newRow("XMR for NVIDIA rigs only")
        << u"XMR"_s << 3 << xmr << false << 0 << QString() << QString() << QStringList{u"N"_s, u"N"_s}
        << QStringList() << QString()
        << QStringList{u"币种选择错误，当前矿机为N卡矿机，暂不支持XMR\nr1、r2"_s}
        << QStringList{u"r1，币种选择错误，当前矿机为N卡矿机，暂不支持XMR"_s,
                       u"r2，币种选择错误，当前矿机为N卡矿机，暂不支持XMR"_s};
}

void CoinSwitchWindowTest::switchSends()
{
    QFETCH(QString, coin);
    QFETCH(int, pool);
    QFETCH(QString, wallet);
    QFETCH(bool, dual);
    QFETCH(int, secondCoin);
    QFETCH(QString, weight);
    QFETCH(QString, dualWallet);
    QFETCH(QStringList, cards);
    QFETCH(QStringList, receivers);
    QFETCH(QString, line);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, log);

    Farm farm(cards);
    QPointer<QWidget> window = openWindow(farm);
    QVERIFY(window);
    chooseCoin(window, coin);
    choose(poolList(window), pool);
    QTest::keyClicks(walletBox(window), wallet);
    // Done after the coin is chosen, since the inputs take no typing while they are disabled and
    // the coin decides whether the box can be ticked.
    if (dual) {
        QTest::mouseClick(dualBox(window), Qt::LeftButton);
        choose(secondCoinList(window), secondCoin);
        QTest::keyClicks(weightBox(window), weight);
        QTest::keyClicks(dualWalletBox(window), dualWallet);
    }
    click(window, u"按钮_一键切换币种"_s);

    QStringList got;
    // When no rig receives anything this loop does not run, so the empty line of that row is never
    // compared.
    for (const auto& [miner, bytes] : std::as_const(farm.sent)) {
        got << miner;
        QCOMPARE(QString::fromUtf8(bytes), line + u'\n');
    }
    // Compared as a list, so a rig served twice, left out or out of order fails the row.
    QCOMPARE(got, receivers);
    QCOMPARE(farm.prompter.texts(), messages);
    QCOMPARE(farm.logTexts(), log);
    // The window closes even when each rig was refused: the input was right, and nothing is left
    // to correct.
    QTRY_VERIFY(window.isNull());
}

void CoinSwitchWindowTest::refusalOutlivesTheWindow()
{
    // The real message boxes over a main window; the switch window is the
    // one the operator works in when the batch speaks, and it closes.
    QWidget main;
    main.setWindowTitle(u"main"_s);
    main.resize(400, 300);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // Shows real message boxes, where Farm has a prompter that only records. The main window is
    // declared first and so outlives it.
    WidgetPrompter prompter(&main);
    Farm farm({u"N"_s, u"N"_s});
    // The farm's own batch speaks to the recording prompter, so a second one is built over the
    // same rigs and log. It looks a rig up by key, with null for an unknown one, and its sender
    // reports success without passing anything on.
    CommandBatch batch(
        [&farm](RigKey key) {
            const auto it = farm.rigs.constFind(key);
            return it == farm.rigs.cend() ? nullptr : &*it;
        },
        [](ConnectionId, const QByteArray&) { return true; }, farm.log, prompter);
    CoinSwitchWindow::open(&main, farm.targets, batch, prompter);
    QPointer<QWidget> window;
    // The same search by title as in openWindow(), which is not used here because the window needs
    // a parent and the other batch.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == Title)
            window = widget;
    QVERIFY(window);
    chooseCoin(window, u"XMR"_s);
    QTest::keyClicks(walletBox(window), TestAddresses::validWallet(u"XMR"_s));
    // The operator clicks in the switch window: it is the active one.
    window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), window.data());
    click(window, u"按钮_一键切换币种"_s);
    // The click has returned and the window has gone while the message is still unanswered, so the
    // box must not block its caller.
    QTRY_VERIFY(window.isNull());

    // Searched for only after the switch window is deleted. A box that had that window as its
    // parent would have been deleted along with it.
    QMessageBox* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            shown = box;
    QVERIFY2(shown, "the refusal went with the switch window");
    QCOMPARE(shown->windowTitle(), u"选择币种错误"_s);
    QCOMPARE(shown->text(), u"币种选择错误，当前矿机为N卡矿机，暂不支持XMR\nr1、r2"_s);
    // One log line for each of the two refused rigs, although the operator sees a single box.
    QCOMPARE(farm.logTexts().size(), 2);
    shown->close();
}
