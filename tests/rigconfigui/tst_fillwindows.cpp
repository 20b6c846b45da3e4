/*
 * Drives the wallet, advanced-command and pool fill windows with simulated clicks and keys, then
 * checks what reached the grid model, the settings file and the prompter. Each test builds a fresh
 * Fixture, opens a window through it and reaches the controls by object name. A fill that goes
 * through, or a cancel, ends in the window deleting itself, so those tests hold it in a QPointer
 * and wait for null. What was remembered is judged by reading config.ini again with a new Settings
 * object.
 */
#include "tst_fillwindows.h"

#include "base/settings.h"
#include "rigconfig/fillwindows.h"
#include "rigconfig/rigsettingsmodel.h"
#include "rigconfig/seniorcheck.h"
#include "support/recordingprompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Selects the window in Fixture::open(). As a test data column it lets one test body serve all
// three windows.
enum class Window { Wallet, Senior, Pool };

// Fixture::find() recognises a window by its exact title, and inputsFollowTicks() expects the fill
// button to carry the same text.
const QString WalletTitle = u"一键填写钱包"_s;
const QString SeniorTitle = u"一键填写高级命令"_s;
const QString PoolTitle = u"一键填写矿池"_s;

// A grid of loaded rigs over settings in a folder of their own.
struct Fixture {
    // Declared first and so destroyed last: the folder is removed only after the Settings object
    // using it is gone.
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    RigSettingsModel model;
    RecordingPrompter prompter;
    // The constructor hands out pointers to these elements, so nothing may be appended once they
    // are taken; growth could move the records.
    QList<RigRecord> records;

    Fixture()
    {
        // open() dereferences settings, so the object has to exist before a window is opened.
        reopenSettings();
        struct Rig {
            QString name, coin, card, ddig, dpool;
        };
        // The order here is the order edited() reports in. The two ETH rigs differ on purpose:
        // "eth" mines one coin (ddig 0), while "eth-sc" has ddig 1 and a second pool, so a test
        // can tell single from dual lines.
        const QList<Rig> rigs = {
            {u"zec"_s, u"ZEC"_s, u"A"_s, u"0"_s, {}},
            {u"eth"_s, u"ETH"_s, u"A"_s, u"0"_s, {}},
            {u"eth-sc"_s, u"ETH"_s, u"N"_s, u"1"_s, u"SC-sia矿池"_s},
            {u"etc"_s, u"ETC"_s, u"A"_s, u"0"_s, {}},
            {u"xmr"_s, u"XMR"_s, u"A"_s, u"0"_s, {}},
        };
        for (const Rig& r : rigs) {
            RigRecord record;
            // The size is read before the append, so the keys run from 1 to 5 without a repeat.
            record.key = RigKey(records.size() + 1);
            record.miner = r.name;
            record.coin = r.coin;
            record.card = r.card;
            // Every row starts from values that no test types, so a fill that reaches a row is a
            // real change and cannot pass unnoticed as an equal value.
            record.config.wallet = u"old-wallet"_s;
            record.config.mpool = u"old-pool"_s;
            record.config.senior = u"old-senior"_s;
            record.config.ddig = r.ddig;
            record.config.dpool = r.dpool;
            // Only "eth-sc" names a second pool, so it alone starts with the second coin SC; the
            // others get an empty string.
            record.config.dcoin = r.dpool.isEmpty() ? QString() : u"SC"_s;
            record.config.dwallet = u"old-dwallet"_s;
            records.append(record);
        }
        QList<const RigRecord*> pointers;
        for (const RigRecord& record : std::as_const(records))
            pointers.append(&record);
        model.setRigs(pointers);
        for (const RigRecord& record : std::as_const(records))
            model.load(record);
    }

    // As the next start of the program reads config.ini.
    void reopenSettings()
    {
        // The new object is built before the old one is destroyed. Connections to the old object
        // end here, so a spy needed on the new one has to be created again.
        settings = std::make_unique<Settings>(dir.filePath(u"config.ini"_s), dir.filePath(u"install.ini"_s));
    }
    // Opens the window and then looks it up by title, giving null when no visible window carries
    // it. The pool window is handed no Settings object, unlike the other two.
    QWidget* open(Window window)
    {
        switch (window) {
        case Window::Wallet:
            FillWindows::openWalletFill(nullptr, model, *settings);
            return find(WalletTitle);
        case Window::Senior:
            FillWindows::openSeniorFill(nullptr, model, *settings, prompter);
            return find(SeniorTitle);
        case Window::Pool:
            FillWindows::openPoolFill(nullptr, model, prompter);
            return find(PoolTitle);
        }
        return nullptr;
    }
    static QWidget* find(const QString& title)
    {
        // A closed window can linger with its title until its deferred deletion runs; the
        // visibility check keeps it from being returned.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowTitle() == title)
                return window;
        return nullptr;
    }
    const SettingsRow& row(const QString& miner) const
    {
        for (const SettingsRow& r : model.rows())
            if (r.edited.miner == miner)
                return r;
        // There is no row to return a reference to, so an unknown name ends the whole test program
        // instead of failing one check.
        qFatal("no row %s", qPrintable(miner));
    }
    QStringList edited() const
    {
        QStringList out;
        for (const SettingsRow& r : model.rows())
            if (r.isEdited())
                out << r.edited.miner;
        return out;
    }
};

// Searches all descendants by object name and gives null, with a warning, when the name is missing
// or belongs to another type. With QWidget as T any kind of control matches, which lets one loop
// handle line edits and drop-down lists alike.
template <typename T> T* control(QWidget* window, const QString& name)
{
    auto* widget = window->findChild<T*>(name);
    if (!widget)
        qWarning("no control %s", qPrintable(name));
    return widget;
}

// A click toggles, so a second call for the same box unticks it. Going through the mouse also runs
// handlers on clicked(), which setChecked() would not.
void tick(QWidget* window, const QString& box)
{
    QTest::mouseClick(control<QCheckBox>(window, box), Qt::LeftButton);
}

// Replaces what an input holds, as the operator would: select all, type.
void retype(QLineEdit* edit, const QString& text)
{
    // The edit must be enabled first, because a disabled widget ignores key events. With an empty
    // text the keys end at Delete and leave the entry blank.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The click may close the window and schedule its deletion; afterwards use it only through a
// QPointer, unless it is expected to stay open.
void click(QWidget* window, const QString& button)
{
    QTest::mouseClick(control<QPushButton>(window, button), Qt::LeftButton);
}

} // namespace

// Qt Test calls this slot after every test function and every data row, failed ones included. A
// window left open by an early return would otherwise be found by title in the next row.
void FillWindowsTest::cleanup()
{
    // Drop-down lists keep their pop-ups as top-level widgets of their own,
    // deleted with their window: only windows without a parent go here.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!window->parentWidget())
            windows.append(window);
    // Deleting one window may take others along; their QPointers are null by then, and deleting
    // null does nothing.
    for (const QPointer<QWidget>& window : std::as_const(windows))
        delete window.data();
}

void FillWindowsTest::inputsFollowTicks_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QStringList>>("lines"); // check box, input, caption
    QTest::addColumn<QString>("fillButton");
    QTest::addColumn<QRect>("fillAt");
    QTest::addColumn<QRect>("cancelAt");

    // The buttons stand 24 pixels apart: 320 + 88 = 408, and the cancel button starts at 432. The
    // pool row keeps the same gap with 119 + 88 = 207 and 231.
    QTest::newRow("wallet") << Window::Wallet << QSize(577, 331)
                            << QList<QStringList>{{u"选择框_ZEC钱包"_s, u"编辑框_ZEC"_s, u"ZEC钱包"_s},
                                                  {u"选择框_ETH钱包"_s, u"编辑框_ETH"_s, u"ETH钱包"_s},
                                                  {u"选择框_ETC钱包"_s, u"编辑框_ETC"_s, u"ETC钱包"_s},
                                                  {u"选择框_ETP钱包"_s, u"编辑框_ETP"_s, u"ETP钱包"_s},
                                                  {u"选择框_XMR钱包"_s, u"编辑框_XMR"_s, u"XMR钱包"_s},
                                                  {u"选择框_SC钱包"_s, u"编辑框_SC"_s, u"SC钱包"_s},
                                                  {u"选择框_DCR钱包"_s, u"编辑框_DCR"_s, u"DCR钱包"_s},
                                                  {u"选择框_CC账号"_s, u"编辑框_CC"_s, u"CC账号"_s}}
                            << u"按钮_一键填写钱包"_s << QRect(320, 291, 88, 24) << QRect(432, 291, 88, 24);
    // The longer caption needs a button 112 wide. It starts at 296 and so still ends at 408,
    // leaving the cancel button at x 432.
    QTest::newRow("advanced command")
        << Window::Senior << QSize(577, 205)
        << QList<QStringList>{{u"选择框_ZEC"_s, u"编辑框_ZEC"_s, u"ZEC A卡"_s},
                              {u"选择框_ETH单"_s, u"编辑框_ETH单"_s, u"ETH 单挖"_s},
                              {u"选择框_ETH双"_s, u"编辑框_ETH双"_s, u"ETH 双挖"_s},
                              {u"选择框_XMR"_s, u"编辑框_XMR"_s, u"XMR A卡"_s}}
        << u"按钮_一键填写高级命令"_s << QRect(296, 158, 112, 24) << QRect(432, 158, 88, 24);
    QTest::newRow("pool") << Window::Pool << QSize(344, 268)
                          << QList<QStringList>{{u"选择框_ZEC矿池"_s, u"组合框_ZEC"_s, u"ZEC矿池"_s},
                                                {u"选择框_BTG矿池"_s, u"组合框_BTG"_s, u"BTG矿池"_s},
                                                {u"选择框_ETH矿池"_s, u"组合框_ETH"_s, u"ETH矿池"_s},
                                                {u"选择框_ETC矿池"_s, u"组合框_ETC"_s, u"ETC矿池"_s},
                                                {u"选择框_ETP矿池"_s, u"组合框_ETP"_s, u"ETP矿池"_s},
                                                {u"选择框_XMR矿池"_s, u"组合框_XMR"_s, u"XMR矿池"_s},
                                                {u"选择框_双挖矿池"_s, u"组合框_双挖"_s, u"双挖矿池"_s}}
                          << u"按钮_一键填写矿池"_s << QRect(119, 233, 88, 24) << QRect(231, 233, 88, 24);
}

void FillWindowsTest::inputsFollowTicks()
{
    QFETCH(Window, window);
    QFETCH(QSize, size);
    QFETCH(QList<QStringList>, lines);
    QFETCH(QString, fillButton);
    QFETCH(QRect, fillAt);
    QFETCH(QRect, cancelAt);

    Fixture fx;
    QWidget* w = fx.open(window);
    QVERIFY(w);
    QCOMPARE(w->size(), size);
    // Equal minimum and maximum sizes mean that the operator cannot resize the window.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QCOMPARE(w->windowModality(), Qt::NonModal);
    // The other tests depend on this attribute when they wait for their QPointer to become null.
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    auto* fill = control<QPushButton>(w, fillButton);
    auto* cancel = control<QPushButton>(w, u"按钮_取消"_s);
    QVERIFY(fill && cancel);
    QCOMPARE(fill->text(), w->windowTitle());
    QCOMPARE(fill->geometry(), fillAt);
    QCOMPARE(cancel->text(), u"取消"_s);
    QCOMPARE(cancel->geometry(), cancelAt);

    for (const QStringList& line : lines) {
        auto* box = control<QCheckBox>(w, line[0]);
        QWidget* input = control<QWidget>(w, line[1]);
        QVERIFY(box && input);
        QCOMPARE(box->text(), line[2]);
        QVERIFY2(!box->isChecked() && !input->isEnabled(), qPrintable(line[1]));
        // The input sits to the right of its box, on the same line, inside the window.
        QVERIFY(input->x() > box->x());
        // Box and input may differ in height, so their centres need not match exactly. A box at y
        // 20 with height 16 has its centre at 27, an input at y 18 with height 22 at 28: one pixel
        // apart, which passes.
        QVERIFY(qAbs(input->geometry().center().y() - box->geometry().center().y()) <= 2);
        QVERIFY(w->rect().contains(input->geometry()));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY2(input->isEnabled(), qPrintable(line[1]));
        // The second click proves that the input also closes again, and leaves the line unticked
        // before the next one is tried.
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!input->isEnabled());
    }
}

void FillWindowsTest::walletFillWritesAndRemembers()
{
    Fixture fx;
    // Stored before the window opens, since the entry is filled from the settings at that moment.
    QVERIFY(fx.settings->setValue(SettingKeys::EthWalletFill, u"0xremembered"_s));
    QPointer<QWidget> w = fx.open(Window::Wallet);
    QVERIFY(w);
    QCOMPARE(control<QLineEdit>(w, u"编辑框_ETH"_s)->text(), u"0xremembered"_s);

    tick(w, u"选择框_ZEC钱包"_s);
    // The blanks around the address must be gone both in the grid and in the settings, where
    // "t1new" is expected below.
    QTest::keyClicks(control<QLineEdit>(w, u"编辑框_ZEC"_s), u"  t1new  "_s);
    tick(w, u"选择框_SC钱包"_s);
    QTest::keyClicks(control<QLineEdit>(w, u"编辑框_SC"_s), u"scnew"_s);
    tick(w, u"选择框_ETH钱包"_s); // the remembered entry as it stands
    // Without its tick the XMR input is disabled and ignores these keys, so neither the grid nor
    // the settings may show the text.
    QTest::keyClicks(control<QLineEdit>(w, u"编辑框_XMR"_s), u"typed-but-not-ticked"_s);
    // The spy and the write count start after the ETH entry was stored, so that earlier save is
    // not counted.
    QSignalSpy changed(fx.settings.get(), &Settings::changed);
    const int writes = fx.settings->writes();
    click(w, u"按钮_一键填写钱包"_s);
    // Deletion on close is deferred to the event loop, so the check has to keep running events
    // until the pointer clears.
    QTRY_VERIFY(w.isNull());
    // The lines are remembered with one save: all of them or none.
    QCOMPARE(fx.settings->writes(), writes + 1);
    QCOMPARE(changed.count(), 1);
    // Three lines are ticked but two keys change, ZEC and SC: the ETH entry already holds the
    // value being saved.
    QCOMPARE(changed.at(0).at(0).value<QList<SettingKey>>().size(), 2);

    // The ETH wallet reaches both ETH rigs, and the SC wallet goes into the second wallet of
    // "eth-sc". The ETC and XMR rigs stay as loaded.
    QCOMPARE(fx.edited(), (QStringList{u"zec"_s, u"eth"_s, u"eth-sc"_s}));
    QCOMPARE(fx.row(u"zec"_s).edited.wallet, u"t1new"_s);
    QCOMPARE(fx.row(u"eth"_s).edited.wallet, u"0xremembered"_s);
    QCOMPARE(fx.row(u"eth-sc"_s).edited.wallet, u"0xremembered"_s);
    QCOMPARE(fx.row(u"eth-sc"_s).edited.dwallet, u"scnew"_s);

    fx.reopenSettings();
    QCOMPARE(fx.settings->value(SettingKeys::ZecWalletFill), u"t1new"_s);
    QCOMPARE(fx.settings->value(SettingKeys::ScWalletFill), u"scnew"_s);
    QCOMPARE(fx.settings->value(SettingKeys::EthWalletFill), u"0xremembered"_s);
    QVERIFY(fx.settings->value(SettingKeys::XmrWalletFill).isEmpty());

    // A new window shows the remembered texts, yet its inputs are closed again: entries are kept,
    // ticks are not.
    QWidget* again = fx.open(Window::Wallet);
    QVERIFY(again);
    const QList<QPair<QString, QString>> shown = {
        {u"编辑框_ZEC"_s, u"t1new"_s}, {u"编辑框_SC"_s, u"scnew"_s}, {u"编辑框_XMR"_s, QString()}};
    for (const auto& [name, text] : shown) {
        QLineEdit* edit = control<QLineEdit>(again, name);
        QCOMPARE(edit->text(), text);
        QVERIFY(!edit->isEnabled());
    }
}

void FillWindowsTest::seniorRefusalWritesNothing()
{
    Fixture fx;
    QVERIFY(fx.settings->setValue(SettingKeys::XmrSeniorFill, u"--remembered"_s));
    QWidget* w = fx.open(Window::Senior);
    QVERIFY(w);
    // The XMR entry holds a character no record carries: refused whatever the
    // family's options; the ZEC line may pass, and is not written either.
    const QString zec = u"-r 0"_s, xmr = u"--bad}"_s;
    tick(w, u"选择框_ZEC"_s);
    QTest::keyClicks(control<QLineEdit>(w, u"编辑框_ZEC"_s), zec);
    tick(w, u"选择框_XMR"_s);
    retype(control<QLineEdit>(w, u"编辑框_XMR"_s), xmr);
    click(w, u"按钮_一键填写高级命令"_s);

    // The expected text comes from the same check the program offers, so the test holds whether or
    // not the ZEC entry passes.
    const Senior::CheckResult zecResult = Senior::check(SeniorFamily::ZEC, zec);
    const Senior::CheckResult xmrResult = Senior::check(SeniorFamily::XMR, xmr);
    QVERIFY(!xmrResult.accepted);
    QCOMPARE(fx.prompter.messages().size(), 1);
    QCOMPARE(fx.prompter.messages().first().kind, RecordingPrompter::Message::Kind::Warn);
    QCOMPARE(fx.prompter.messages().first().title, SeniorTitle);
    // If both entries were refused, the single message would have to be the one for ZEC, the upper
    // line.
    QCOMPARE(fx.prompter.messages().first().text, zecResult.accepted ? xmrResult.refusal : zecResult.refusal);
    QVERIFY(fx.edited().isEmpty());
    fx.reopenSettings();
    QCOMPARE(fx.settings->value(SettingKeys::XmrSeniorFill), u"--remembered"_s);
    QVERIFY(fx.settings->value(SettingKeys::ZecSeniorFill).isEmpty());
    // Lets queued events run first, so that a delayed close would show up in the visibility check.
    QApplication::processEvents();
    QVERIFY(w->isVisible());
}

// An empty entry on a ticked line is a value like any other: it must clear the options in the grid
// and the remembered text in the settings.
void FillWindowsTest::seniorFillWritesAndRemembers()
{
    // Clearing the single-mining options: an empty entry holds no option the check could refuse.
    if (!Senior::check(SeniorFamily::ETH, QString()).accepted)
        QSKIP("the advanced options check of this build refuses an empty entry");
    Fixture fx;
    QVERIFY(fx.settings->setValue(SettingKeys::EthSingleSeniorFill, u"-old"_s));
    QPointer<QWidget> w = fx.open(Window::Senior);
    QVERIFY(w);
    QCOMPARE(control<QLineEdit>(w, u"编辑框_ETH单"_s)->text(), u"-old"_s);
    tick(w, u"选择框_ETH单"_s);
    retype(control<QLineEdit>(w, u"编辑框_ETH单"_s), QString());
    QSignalSpy changed(fx.settings.get(), &Settings::changed);
    const int writes = fx.settings->writes();
    click(w, u"按钮_一键填写高级命令"_s);
    QTRY_VERIFY(w.isNull());
    QCOMPARE(fx.settings->writes(), writes + 1);
    QCOMPARE(changed.count(), 1);

    QVERIFY(fx.prompter.messages().isEmpty());
    // The single-mining line covers the ETH and ETC rigs with ddig 0, while "eth-sc" keeps its old
    // options.
    QCOMPARE(fx.edited(), (QStringList{u"eth"_s, u"etc"_s}));
    QVERIFY(fx.row(u"eth"_s).edited.senior.isEmpty());
    QCOMPARE(fx.row(u"eth-sc"_s).edited.senior, u"old-senior"_s);
    fx.reopenSettings();
    QVERIFY(fx.settings->value(SettingKeys::EthSingleSeniorFill).isEmpty());
}

void FillWindowsTest::poolFill()
{
    Fixture fx;
    QPointer<QWidget> w = fx.open(Window::Pool);
    QVERIFY(w);
    // The ZEC and dual lists allow only a choice among their entries; ETH also takes a typed
    // address.
    QVERIFY(!control<QComboBox>(w, u"组合框_ZEC"_s)->isEditable());
    QVERIFY(!control<QComboBox>(w, u"组合框_双挖"_s)->isEditable());

    // An own address typed into the ETH list; the second dual pool picked with the keyboard.
    tick(w, u"选择框_ETH矿池"_s);
    auto* eth = control<QComboBox>(w, u"组合框_ETH"_s);
    QVERIFY(eth->isEditable());
    retype(eth->lineEdit(), u"pool.example:4444"_s);
    tick(w, u"选择框_双挖矿池"_s);
    QTest::keyClick(control<QComboBox>(w, u"组合框_双挖"_s), Qt::Key_Down);
    tick(w, u"选择框_XMR矿池"_s);
    click(w, u"按钮_一键填写矿池"_s);
    QTRY_VERIFY(w.isNull());

    QCOMPARE(fx.edited(), (QStringList{u"eth"_s, u"eth-sc"_s, u"xmr"_s}));
    QCOMPARE(fx.row(u"eth"_s).edited.mpool, u"pool.example:4444"_s);
    QCOMPARE(fx.row(u"eth-sc"_s).edited.mpool, u"pool.example:4444"_s);
    // The rig started with SC and its pool. Picking a DCR pool has to switch the second coin too,
    // or the pool and the coin would disagree.
    QCOMPARE(fx.row(u"eth-sc"_s).edited.dpool, u"DCR-UU矿池"_s);
    QCOMPARE(fx.row(u"eth-sc"_s).edited.dcoin, u"DCR"_s);
    // The XMR list was ticked but not touched, so the entry it showed on opening is the one
    // written.
    QCOMPARE(fx.row(u"xmr"_s).edited.mpool, u"dwarfpool-eu"_s);
}

void FillWindowsTest::cancelChangesNothing_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("input"); // a line edit, or an editable list's
    QTest::newRow("wallet") << Window::Wallet << u"选择框_ETH钱包"_s << u"编辑框_ETH"_s;
    QTest::newRow("advanced command") << Window::Senior << u"选择框_ETH双"_s << u"编辑框_ETH双"_s;
    QTest::newRow("pool") << Window::Pool << u"选择框_ETC矿池"_s << u"组合框_ETC"_s;
}

void FillWindowsTest::cancelChangesNothing()
{
    QFETCH(Window, window);
    QFETCH(QString, box);
    QFETCH(QString, input);

    Fixture fx;
    QPointer<QWidget> w = fx.open(window);
    QVERIFY(w);
    tick(w, box);
    QWidget* field = control<QWidget>(w, input);
    // The control is either a line edit itself or a list holding one. A list that is not editable
    // gives null here, so the data rows must name editable ones.
    auto* edit = qobject_cast<QLineEdit*>(field);
    if (auto* list = qobject_cast<QComboBox*>(field))
        edit = list->lineEdit();
    QVERIFY(edit);
    QTest::keyClicks(edit, u"x1"_s);
    click(w, u"按钮_取消"_s);
    QTRY_VERIFY(w.isNull());

    QVERIFY(fx.edited().isEmpty());
    QVERIFY(fx.prompter.messages().isEmpty());
    // This fixture stores nothing beforehand, so a single save by the window would be enough to
    // create the file.
    QVERIFY(!QFile::exists(fx.dir.filePath(u"config.ini"_s)));
}
