/*
 * Builds the three fill windows from tables: each open function lists its lines as Entry records,
 * turns them into check boxes with inputs through addLine, and gives addButtons the function to
 * run on the fill button. That function walks lines and entries by the same index, so both must
 * keep the same order. Ticked lines go to ConfigFill; the wallet and advanced command windows also
 * remember their texts through FillSettings. The open functions return while the window is still
 * up, so the handlers copy the tables but refer to the model and settings, which must outlive the
 * window.
 */
#include "rigconfig/fillwindows.h"

#include "base/namedcontrols.h"
#include "base/prompter.h"
#include "rigconfig/configfill.h"
#include "rigconfig/configtexts.h"
#include "rigconfig/configvalues.h"
#include "rigconfig/fillsettings.h"
#include "rigconfig/filltexts.h"
#include "rigconfig/formcontrols.h"
#include "rigconfig/seniorcheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Where a window's lines sit: the first one's top and the distance between lines.
struct LineLayout {
    int top;
    int step;
    // Handed to each input at its creation; addLine then keeps x, width and height and works out y
    // for the line.
    QRect input; // the first line's input; the check box sits left of it
};

// Plain pointers that own nothing: the fill handlers copy them and use them while the window
// exists.
struct Line {
    QCheckBox* box = nullptr;
    QWidget* input = nullptr; // a line edit or a drop-down list
};

// What a line writes: its input's text without blanks around it.
QString valueOf(const Line& line)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(line.input))
        return edit->text().trimmed();
    // An input that is no line edit must be a drop-down list, as this cast is not tested for null.
    // In an editable list currentText is the typed text.
    return qobject_cast<const QComboBox*>(line.input)->currentText().trimmed();
}

// A check box with its input to the right, enabled only while ticked.
Line addLine(QWidget* window, const LineLayout& layout, int index, const QString& boxName,
             const QString& caption, QWidget* input)
{
    // With top 20 and step 33 the line of index 2 starts at 20 + 2 * 33 = 86.
    const int top = layout.top + index * layout.step;
    QCheckBox* box = NamedControls::checkBox(window, boxName, caption, QRect(23, top, 90, 24));
    // Centres the input on the 24 pixel high check box: one 20 high sits 2 pixels lower, one 24
    // high is level with it.
    input->move(layout.input.x(), top + (24 - layout.input.height()) / 2);
    // A new check box is unticked and toggled fires on a change only, so the connection alone
    // would leave the input enabled at the start.
    input->setEnabled(false);
    QObject::connect(box, &QCheckBox::toggled, input, &QWidget::setEnabled);
    return {box, input};
}

QLineEdit* lineEdit(QWidget* window, const LineLayout& layout, const QString& name, const QString& text)
{
    QLineEdit* edit = NamedControls::lineEdit(window, name, layout.input);
    edit->setText(text);
    return edit;
}

// The fill and 取消 buttons; fill runs onFill, which answers whether the window may close.
void addButtons(QWidget* window, const QString& fillName, const QRect& fill, const QRect& cancel,
                std::function<bool()> onFill)
{
    // The window's title is also the caption of the button, so it has to be set before this call.
    QPushButton* fillButton = NamedControls::button(window, fillName, window->windowTitle(), fill);
    QPushButton* cancelButton = NamedControls::button(window, u"按钮_取消"_s, ConfigTexts::Cancel, cancel);
    // The window is the context of the connection, which ends with it. When onFill answers false
    // the window stays open with its entries, so that the operator can correct them.
    QObject::connect(fillButton, &QPushButton::clicked, window, [window, onFill = std::move(onFill)] {
        if (onFill())
            window->close();
    });
    QObject::connect(cancelButton, &QPushButton::clicked, window, &QWidget::close);
}

} // namespace

void FillWindows::openWalletFill(QWidget* parent, RigSettingsModel& model, Settings& settings)
{
    using ConfigFill::WalletLine;
    // One line of the window: the wallet line it fills, its control names and caption, and the key
    // its text is remembered under.
    struct Entry {
        WalletLine line;
        QString box, caption, edit;
        SettingKey remembered;
    };
    using namespace FillTexts;
    using namespace SettingKeys;
    const QList<Entry> entries = {
        {WalletLine::ZEC, u"选择框_ZEC钱包"_s, ZecWallet, u"编辑框_ZEC"_s, ZecWalletFill},
        {WalletLine::ETH, u"选择框_ETH钱包"_s, EthWallet, u"编辑框_ETH"_s, EthWalletFill},
        {WalletLine::ETC, u"选择框_ETC钱包"_s, EtcWallet, u"编辑框_ETC"_s, EtcWalletFill},
        {WalletLine::ETP, u"选择框_ETP钱包"_s, EtpWallet, u"编辑框_ETP"_s, EtpWalletFill},
        {WalletLine::XMR, u"选择框_XMR钱包"_s, XmrWallet, u"编辑框_XMR"_s, XmrWalletFill},
        {WalletLine::SC, u"选择框_SC钱包"_s, ScWallet, u"编辑框_SC"_s, ScWalletFill},
        {WalletLine::DCR, u"选择框_DCR钱包"_s, DcrWallet, u"编辑框_DCR"_s, DcrWalletFill},
        {WalletLine::CC, u"选择框_CC账号"_s, CcAccount, u"编辑框_CC"_s, CcAccountFill},
    };

    QWidget* window = FormControls::window(parent, ConfigTexts::FillWallet, QSize(577, 331));
    // Eight lines: the last starts at 20 + 7 * 33 = 251 and ends at 275, above the buttons at 291.
    // A further line needs a taller window and lower buttons.
    const LineLayout layout{20, 33, QRect(120, 20, 432, 24)};
    // Serves to prefill the inputs only; the fill handler loads its own copy.
    const FillSettings stored = FillSettings::load(settings);
    QList<Line> lines;
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        lines.append(addLine(window, layout, i, e.box, e.caption,
                             lineEdit(window, layout, e.edit, stored.value(e.remembered))));
    }
    addButtons(window, u"按钮_一键填写钱包"_s, QRect(320, 291, 88, 24), QRect(432, 291, 88, 24),
               [&model, &settings, entries, lines] {
                   // Loaded at the click, not at opening. Only ticked lines are set on it, so the
                   // stored text of an unticked line stays as it is, even if its input was
                   // changed.
                   FillSettings remembered = FillSettings::load(settings);
                   for (int i = 0; i < lines.size(); ++i) {
                       if (!lines[i].box->isChecked())
                           continue;
                       // A ticked line left blank is passed on and remembered as an empty text.
                       const QString value = valueOf(lines[i]);
                       ConfigFill::fillWallet(model, entries[i].line, value);
                       remembered.set(entries[i].remembered, value);
                   }
                   remembered.save(settings);
                   return true;
               });
    FormControls::present(window);
}

void FillWindows::openSeniorFill(QWidget* parent, RigSettingsModel& model, Settings& settings,
                                 Prompter& prompter)
{
    using ConfigFill::SeniorLine;
    // Senior::check judges a line by its family, while ConfigFill goes by the line itself: the two
    // ETH lines share a family but are filled separately.
    struct Entry {
        SeniorLine line;
        SeniorFamily family;
        QString box, caption, edit;
        SettingKey remembered;
    };
    using namespace FillTexts;
    using namespace SettingKeys;
    const QList<Entry> entries = {
        {SeniorLine::ZecAmd, SeniorFamily::ZEC, u"选择框_ZEC"_s, ZecAmdSenior, u"编辑框_ZEC"_s,
         ZecSeniorFill},
        {SeniorLine::EthSingle, SeniorFamily::ETH, u"选择框_ETH单"_s, EthSingleSenior, u"编辑框_ETH单"_s,
         EthSingleSeniorFill},
        {SeniorLine::EthDual, SeniorFamily::ETH, u"选择框_ETH双"_s, EthDualSenior, u"编辑框_ETH双"_s,
         EthDualSeniorFill},
        {SeniorLine::XmrAmd, SeniorFamily::XMR, u"选择框_XMR"_s, XmrAmdSenior, u"编辑框_XMR"_s,
         XmrSeniorFill},
    };

    QWidget* window = FormControls::window(parent, ConfigTexts::FillSenior, QSize(577, 205));
    // Four lines: the last starts at 20 + 3 * 33 = 119 and ends at 143, above the buttons at 158.
    const LineLayout layout{20, 33, QRect(120, 20, 432, 24)};
    const FillSettings stored = FillSettings::load(settings);
    QList<Line> lines;
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        lines.append(addLine(window, layout, i, e.box, e.caption,
                             lineEdit(window, layout, e.edit, stored.value(e.remembered))));
    }
    // The shared_ptr keeps the handler copyable, as std::function demands, and keeps the prompter
    // alive as long as the handler.
    addButtons(window, u"按钮_一键填写高级命令"_s, QRect(296, 158, 112, 24), QRect(432, 158, 88, 24),
               [&model, &settings, windowPrompter = std::shared_ptr<Prompter>(prompter.over(window)), entries,
                lines] {
                   // Every ticked line passes before any is written: no half-filled grid.
                   for (int i = 0; i < lines.size(); ++i) {
                       if (!lines[i].box->isChecked())
                           continue;
                       // Judges the same trimmed text that the second loop writes.
                       const Senior::CheckResult result = Senior::check(entries[i].family, valueOf(lines[i]));
                       if (!result.accepted) {
                           windowPrompter->warn(ConfigTexts::FillSenior, result.refusal);
                           // The first refused line ends the click: the grid and the remembered
                           // texts stay as they were, and later lines are not checked until the
                           // next click.
                           return false;
                       }
                   }
                   FillSettings remembered = FillSettings::load(settings);
                   for (int i = 0; i < lines.size(); ++i) {
                       if (!lines[i].box->isChecked())
                           continue;
                       const QString value = valueOf(lines[i]);
                       ConfigFill::fillSenior(model, entries[i].line, value);
                       remembered.set(entries[i].remembered, value);
                   }
                   remembered.save(settings);
                   return true;
               });
    FormControls::present(window);
}

// Takes no settings, as pool choices are not remembered: each list opens on its first pool.
void FillWindows::openPoolFill(QWidget* parent, RigSettingsModel& model, Prompter&)
{
    using ConfigFill::PoolLine;
    struct Entry {
        PoolLine line;
        QString box, caption, list;
        QStringList pools;
        bool ownPool; // the list also takes an own address
    };
    using namespace FillTexts;
    using ConfigValues::pools;
    // The flag is true for ETH, ETC and ETP, the same coins ConfigValues::takesOwnPool names;
    // change both together.
    const QList<Entry> entries = {
        {PoolLine::ZEC, u"选择框_ZEC矿池"_s, ZecPool, u"组合框_ZEC"_s, pools(u"ZEC"_s), false},
        {PoolLine::BTG, u"选择框_BTG矿池"_s, BtgPool, u"组合框_BTG"_s, pools(u"BTG"_s), false},
        {PoolLine::ETH, u"选择框_ETH矿池"_s, EthPool, u"组合框_ETH"_s, pools(u"ETH"_s), true},
        {PoolLine::ETC, u"选择框_ETC矿池"_s, EtcPool, u"组合框_ETC"_s, pools(u"ETC"_s), true},
        {PoolLine::ETP, u"选择框_ETP矿池"_s, EtpPool, u"组合框_ETP"_s, pools(u"ETP"_s), true},
        {PoolLine::XMR, u"选择框_XMR矿池"_s, XmrPool, u"组合框_XMR"_s, pools(u"XMR"_s), false},
        {PoolLine::Dual, u"选择框_双挖矿池"_s, DualPool, u"组合框_双挖"_s, ConfigValues::dualPools(), false},
    };

    QWidget* window = FormControls::window(parent, ConfigTexts::FillPool, QSize(344, 268));
    // Seven lines: the last starts at 20 + 6 * 30 = 200 and ends at 224, above the buttons at 233.
    const LineLayout layout{20, 30, QRect(121, 22, 200, 20)};
    QList<Line> lines;
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        lines.append(addLine(window, layout, i, e.box, e.caption,
                             FormControls::comboBox(window, e.list, e.pools, layout.input, e.ownPool)));
    }
    // An own pool goes in as typed; the grid's checks judge it before sending.
    addButtons(window, u"按钮_一键填写矿池"_s, QRect(119, 233, 88, 24), QRect(231, 233, 88, 24),
               [&model, entries, lines] {
                   for (int i = 0; i < lines.size(); ++i) {
                       if (lines[i].box->isChecked())
                           ConfigFill::fillPool(model, entries[i].line, valueOf(lines[i]));
                   }
                   return true;
               });
    FormControls::present(window);
}
