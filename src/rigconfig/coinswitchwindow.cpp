/*
 * Builds the coin switch form and wires it up. The form's state lives in its widgets, whose
 * pointers the lambdas capture: chooseCoin refills the pools and decides whether dual mining may
 * be ticked, and showDual enables the three dual inputs. The switch button gathers the widgets
 * into a CoinSwitchRequest, has CoinSwitch::check judge it, and then either warns and keeps the
 * window or closes it and hands the spec to the batch.
 */
#include "rigconfig/coinswitchwindow.h"

#include "base/namedcontrols.h"
#include "base/prompter.h"
#include "rigconfig/coinswitch.h"
#include "rigconfig/coinswitchtexts.h"
#include "rigconfig/configtexts.h"
#include "rigconfig/configvalues.h"
#include "rigconfig/formcontrols.h"
#include "riglink/commandbatch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;

void CoinSwitchWindow::open(QWidget* parent, const QList<RigKey>& targets, CommandBatch& batch,
                            Prompter& prompter)
{
    using namespace FormControls;
    using namespace NamedControls;
    using namespace CoinSwitchTexts;
    QWidget* window = FormControls::window(parent, ConfigTexts::SwitchCoin, QSize(548, 344));

    label(window, u"标签_币种"_s, Coin, QRect(32, 16, 56, 24));
    QComboBox* coin = comboBox(window, u"组合框_币种"_s, ConfigValues::mainCoins(), QRect(121, 16, 56, 20));
    label(window, u"标签_矿池"_s, Pool, QRect(32, 64, 56, 24));
    // Starts without entries; chooseCoin fills it with the pools of the chosen coin.
    QComboBox* pool = comboBox(window, u"组合框_矿池"_s, {}, QRect(121, 61, 136, 24));
    label(window, u"标签_钱包"_s, Wallet, QRect(32, 112, 56, 24));
    QLineEdit* wallet = lineEdit(window, u"编辑框_钱包"_s, QRect(121, 110, 384, 24));
    QCheckBox* dual = checkBox(window, u"选择框_启动双挖"_s, Dual, QRect(121, 159, 80, 24));
    // The three dual labels are wider than designed, up to the control they
    // name: their texts need the room at 9 points.
    label(window, u"标签_双挖币种"_s, DualCoin, QRect(32, 208, 88, 24));
    QComboBox* dcoin =
        comboBox(window, u"组合框_币种副"_s, ConfigValues::secondCoins(), QRect(121, 208, 135, 20));
    label(window, u"标签_双挖权重"_s, DualWeight, QRect(283, 208, 70, 24));
    QLineEdit* weight = lineEdit(window, u"编辑框_双挖权重"_s, QRect(355, 208, 64, 24));
    // The validator tolerates unfinished input, so an empty field or a 0 can still be read from
    // the box. That is why CoinSwitch::check tests the weight again.
    weight->setValidator(new QIntValidator(1, 99, weight));
    weight->setMaxLength(2);
    label(window, u"标签_双挖钱包"_s, DualWallet, QRect(32, 256, 88, 24));
    QLineEdit* dwallet = lineEdit(window, u"编辑框_钱包副"_s, QRect(121, 256, 384, 24));
    QPushButton* go =
        button(window, u"按钮_一键切换币种"_s, ConfigTexts::SwitchCoin, QRect(318, 302, 88, 24));
    QPushButton* cancel = button(window, u"按钮_取消"_s, ConfigTexts::Cancel, QRect(430, 302, 88, 24));

    // The dual inputs follow the tick; only ETH and ETC can be ticked.
    const auto showDual = [=](bool on) {
        // The casts give the braced list one element type; the three pointers have different
        // classes, from which none could be deduced.
        for (QWidget* input :
             {static_cast<QWidget*>(dcoin), static_cast<QWidget*>(weight), static_cast<QWidget*>(dwallet)})
            input->setEnabled(on);
    };
    const auto chooseCoin = [=](const QString& chosen) {
        pool->clear();
        pool->addItems(ConfigValues::pools(chosen));
        const bool canDual = ConfigValues::isDualCapable(chosen);
        // Disabling the box would not clear its tick. Going from ETH with the tick set to XMR
        // unticks it here, which fires toggled and so disables the dual inputs through showDual;
        // going back to ETH then finds the box unticked.
        if (!canDual)
            dual->setChecked(false);
        dual->setEnabled(canDual);
    };
    QObject::connect(dual, &QCheckBox::toggled, window, showDual);
    QObject::connect(coin, &QComboBox::currentTextChanged, window, chooseCoin);
    // The signals report changes only, so the starting state is set by hand: dual inputs off, and
    // the pools of the coin shown first.
    showDual(false);
    chooseCoin(coin->currentText());

    // targets is copied into the lambda, but batch is held by reference and must outlive the
    // window. The shared pointer keeps the prompter made for this window alive as long as the
    // connection.
    QObject::connect(go, &QPushButton::clicked, window,
                     [=, &batch, windowPrompter = std::shared_ptr<Prompter>(prompter.over(window))] {
                         // Typed texts are trimmed so that blanks pasted around a wallet do not
                         // fail the format check. The dual inputs are read even while disabled;
                         // the dual flag decides whether they count.
                         const CoinSwitchRequest request{.coin = coin->currentText(),
                                                         .pool = pool->currentText(),
                                                         .wallet = wallet->text().trimmed(),
                                                         .dual = dual->isChecked(),
                                                         .dcoin = dcoin->currentText(),
                                                         .weight = weight->text().trimmed(),
                                                         .dwallet = dwallet->text().trimmed()};
                         // A failed check leaves the window open with its inputs, so the operator
                         // can correct them and press again.
                         if (const QString wrong = CoinSwitch::check(request); !wrong.isEmpty()) {
                             windowPrompter->warn(InputWrongTitle, wrong);
                             return;
                         }
                         // Closed first: the batch's refusal and summary are shown over a
                         // window that stays, not over this one, which takes them along
                         // when it goes.
                         window->close();
                         // request is a local copy of the inputs, so nothing has to be read from
                         // the widgets after the close.
                         batch.run(CoinSwitch::spec(request), targets);
                     });
    QObject::connect(cancel, &QPushButton::clicked, window, &QWidget::close);
    present(window);
}
