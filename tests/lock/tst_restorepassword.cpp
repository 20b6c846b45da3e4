/*
 * Checks which entries open the lock, how a password change is judged and in what form the
 * password ends up in config.ini. Most tests work in LockFixture's temporary folder, call verify()
 * or change(), then build new Settings and a new RestorePassword over the same files to see what a
 * restart would find. Without config.ini the default from install.ini applies, so several tests
 * take the missing file as proof that nothing was stored. The last two tests use verifyLater() and
 * changeLater(), whose answers arrive through the event loop.
 */
#include "tst_restorepassword.h"

#include "lock/locktexts.h"
#include "lock/passwordhash.h"
#include "lockfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sodium.h>

using Result = RestorePassword::ChangeResult;

namespace {

// The longest passwords accepted. The Chinese one is 20 characters but 60 bytes in UTF-8, so the
// change rows using it show that the limit counts characters, not bytes.
const QString Twenty = QString(20, u'x');
const QString TwentyChinese = QString(20, u'矿');

// A one-way form made with the weakest limits, as an installation with older
// limits might have stored it.
QString weakForm(const QString& password)
{
    // crypto_pwhash_STRBYTES includes the closing zero, so the buffer can be read as a C string.
    char out[crypto_pwhash_STRBYTES];
    const QByteArray bytes = password.toUtf8();
    // A non-zero result means the hash could not be made, for instance for lack of memory. The
    // empty text returned then makes LockFixture write no config.ini, and the rows built on it
    // fail.
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN) != 0)
        return {};
    return QString::fromLatin1(out);
}

} // namespace

void RestorePasswordTest::freshInstallUsesDefault_data()
{
    QTest::addColumn<QString>("installDefault");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("opens");

    const QString d = LockFixture::Default;
    QTest::newRow("the default") << d << d << true;
    QTest::newRow("other letter case") << d << d.toUpper() << false;
    QTest::newRow("a prefix") << d << d.chopped(1) << false;
    QTest::newRow("trailing blank") << d << d + u' ' << false;
    QTest::newRow("empty entry") << d << QString() << false;
    // Made once and shared by three rows. The last of them enters the one-way form itself: knowing
    // the text in install.ini must not open the lock.
    const QString oneWay = PasswordHash::make(d);
    QTest::newRow("default given in one-way form") << oneWay << d << true;
    QTest::newRow("one-way default, wrong entry") << oneWay << d + u'x' << false;
    QTest::newRow("one-way default, its own text") << oneWay << oneWay << false;
    // An empty default is matched by an empty entry and by nothing else, as the next row shows.
    QTest::newRow("no default: empty entry") << QString() << QString() << true;
    QTest::newRow("no default: any text") << QString() << d << false;
}

void RestorePasswordTest::freshInstallUsesDefault()
{
    QFETCH(QString, installDefault);
    QFETCH(QString, entry);
    QFETCH(bool, opens);

    // No stored password is given, so there is no config.ini and the entry is checked against the
    // installation default.
    LockFixture fx(installDefault);
    QCOMPARE(fx.password().verify(entry), opens);
    // Checking against the default stores nothing: a later installation default still applies.
    QVERIFY(!QFile::exists(fx.configPath()));
}

void RestorePasswordTest::storedFormIsOneWay()
{
    const QString chosen = QStringLiteral("Ab3 矿机―密码");
    LockFixture fx;
    QCOMPARE(fx.password().change(LockFixture::Default, chosen, chosen), Result::Changed);

    const QString stored = fx.storedOnDisk();
    QVERIFY(PasswordHash::isHashed(stored));
    // Looks for the password in both UTF-8 and CP936, as either would give it away in the file.
    QVERIFY(fx.configLacks(chosen));
    QVERIFY(fx.verifiesAfterRestart(chosen));
    QVERIFY(!fx.verifiesAfterRestart(LockFixture::Default));
    // The stored text is not accepted as a password, so reading config.ini is not enough to open
    // the lock.
    QVERIFY(!fx.verifiesAfterRestart(stored));

    // Salted: the same password stored again gives another form.
    QCOMPARE(fx.password().change(chosen, chosen, chosen), Result::Changed);
    QVERIFY(fx.storedOnDisk() != stored);
    QVERIFY(fx.verifiesAfterRestart(chosen));
}

void RestorePasswordTest::shippedInstallSettingsHoldNoSecret()
{
    // install.ini is installed readable by every user of the computer: the
    // default password is there in its one-way form, and the access keys are
    // not there at all (config.ini, owner-only, is their home).
    const QString shipped =
        QDir(qEnvironmentVariable("RIGMON_BIN_DIR")).filePath(QStringLiteral("install.ini"));
    // Stops here with the path in the message if the file is missing; the checks below would
    // otherwise fail without saying why.
    QVERIFY2(QFileInfo::exists(shipped), qPrintable(shipped));
    QTemporaryDir dir;
    // The temporary folder has no config.ini, so nothing stored there can hide the shipped values.
    Settings settings(dir.filePath(QStringLiteral("config.ini")), shipped);
    QVERIFY(settings.value(SettingKeys::DefaultRestorePassword).startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(!settings.contains(SettingKeys::PushAccessKey));
    QVERIFY(!settings.contains(SettingKeys::ProfitFixerKey));
    // Still the documented "miner" until the operator sets his own.
    RestorePassword password(settings);
    QVERIFY(password.verify(QStringLiteral("miner")));
    QVERIFY(!password.verify(QStringLiteral("Miner")));
}

void RestorePasswordTest::change_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<Result>("result");
    QTest::addColumn<QString>("message");

    const QString d = LockFixture::Default;
    const QString n = QStringLiteral("n3w");
    QTest::newRow("default as current") << d << n << n << Result::Changed << QString();
    QTest::newRow("20 characters") << d << Twenty << Twenty << Result::Changed << QString();
    QTest::newRow("20 Chinese characters")
        << d << TwentyChinese << TwentyChinese << Result::Changed << QString();
    QTest::newRow("wrong current") << QStringLiteral("nope") << n << n << Result::WrongCurrent
                                   << LockTexts::WrongCurrent;
    QTest::newRow("current in other case")
        << d.toUpper() << n << n << Result::WrongCurrent << LockTexts::WrongCurrent;
    // With two faults the wrong current password is reported, so the mismatch is not revealed to
    // someone who does not know it.
    QTest::newRow("wrong current and mismatch")
        << QStringLiteral("nope") << n << n + u'!' << Result::WrongCurrent << LockTexts::WrongCurrent;
    QTest::newRow("mismatch") << d << n << n + u'!' << Result::Mismatch << LockTexts::Mismatch;
    // An empty confirmation is a mismatch. The result is Empty only when both new boxes are empty,
    // as in the next row.
    QTest::newRow("confirmation empty") << d << n << QString() << Result::Mismatch << LockTexts::Mismatch;
    QTest::newRow("empty new password")
        << d << QString() << QString() << Result::Empty << LockTexts::EmptyPassword;
    // One character over the limit, typed the same both times, so the length is the only fault.
    QTest::newRow("21 characters") << d << Twenty + u'x' << Twenty + u'x' << Result::TooLong
                                   << LockTexts::TooLong;
}

void RestorePasswordTest::change()
{
    QFETCH(QString, current);
    QFETCH(QString, next);
    QFETCH(QString, repeat);
    QFETCH(Result, result);
    QFETCH(QString, message);

    LockFixture fx;
    QCOMPARE(fx.password().change(current, next, repeat), result);
    QCOMPARE(RestorePassword::message(result), message);
    if (result == Result::Changed) {
        // A new store reads the password from disk, so this also shows that the change was saved.
        QVERIFY(fx.verifiesAfterRestart(next));
        QVERIFY(!fx.verifiesAfterRestart(LockFixture::Default));
        // Each change is proven by the password then in force.
        QCOMPARE(fx.password().change(LockFixture::Default, current, current), Result::WrongCurrent);
    } else {
        // A refused change must leave the folder as it was: no config.ini, and the default still
        // in force.
        QVERIFY(!QFile::exists(fx.configPath()));
        QVERIFY(fx.password().verify(LockFixture::Default));
    }
}

void RestorePasswordTest::olderStoredForms_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("changeMismatch"); // try a change with a mismatching confirmation instead
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("replaced");

    const QString clear = QStringLiteral("old密码");
    QTest::newRow("clear text, right entry") << clear << false << clear << true << true;
    QTest::newRow("clear text, wrong entry") << clear << false << QStringLiteral("old") << false << false;
    // The change fails on its confirmation, but the current password was proven right, and that is
    // enough to replace the clear text.
    QTest::newRow("clear text, right current in a failed change") << clear << true << clear << true << true;
    QTest::newRow("clear text, wrong current") << clear << true << clear.toUpper() << false << false;
    // Already one-way, but made with weaker limits than now used, so a right entry replaces it
    // too.
    QTest::newRow("weak one-way form, right entry") << weakForm(clear) << false << clear << true << true;
    QTest::newRow("weak one-way form, wrong entry")
        << weakForm(clear) << false << QStringLiteral("x") << false << false;
    // Nothing to improve: even a right entry must leave the file's text as it is.
    QTest::newRow("current one-way form") << PasswordHash::make(clear) << false << clear << true << false;
}

void RestorePasswordTest::olderStoredForms()
{
    QFETCH(QString, stored);
    QFETCH(bool, changeMismatch);
    QFETCH(QString, entry);
    QFETCH(bool, opens);
    QFETCH(bool, replaced);

    LockFixture fx(LockFixture::Default, stored);
    // "a" and "b" never match, so the change cannot succeed. Its result shows only whether the
    // current password was accepted: Mismatch if so, WrongCurrent if not.
    if (changeMismatch)
        QCOMPARE(fx.password().change(entry, QStringLiteral("a"), QStringLiteral("b")),
                 opens ? Result::Mismatch : Result::WrongCurrent);
    else
        QCOMPARE(fx.password().verify(entry), opens);

    // Read before the restart checks below: they enter the right password, which may itself
    // replace an old form on disk and hide what the call above did.
    const QString now = fx.storedOnDisk();
    QCOMPARE(now != stored, replaced);
    if (replaced) {
        QVERIFY(PasswordHash::isHashed(now));
        // One-way is not enough; the new form must also have today's limits, or it would be
        // replaced again.
        QVERIFY(!PasswordHash::needsRehash(now));
        QVERIFY(fx.configLacks(entry));
    }
    // Whatever form it is in, the stored password keeps working and the default does not.
    QVERIFY(fx.verifiesAfterRestart(QStringLiteral("old密码")));
    QVERIFY(!fx.verifiesAfterRestart(LockFixture::Default));
}

void RestorePasswordTest::unwritableConfigKeepsNewPasswordForThisRun()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // config.ini inside a plain file cannot be written, whoever runs the test.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile block(blocker);
    QVERIFY(block.open(QIODevice::WriteOnly));
    block.close();
    // Neither settings file exists here, so there is no stored password and no default. That is
    // why the change below gives an empty current password.
    Settings settings(blocker + QStringLiteral("/config.ini"), dir.filePath(QStringLiteral("install.ini")));

    RestorePassword password(settings);
    const QString n = QStringLiteral("n3w");
    const Result result = password.change(QString(), n, n);
    QCOMPARE(result, Result::NotSaved);
    QCOMPARE(RestorePassword::message(result), LockTexts::NotSaved);
    // The new password holds until the program ends; the file keeps the old one.
    QVERIFY(password.verify(n));
    QVERIFY(!password.verify(QString()));
    // New settings see only what is on disk. Nothing was saved, so the empty password opens the
    // lock again.
    Settings restarted(settings.configPath(), dir.filePath(QStringLiteral("install.ini")));
    QVERIFY(RestorePassword(restarted).verify(QString()));
}

void RestorePasswordTest::queuedRequestsSeeEachOther()
{
    LockFixture fx;
    QObject listener;
    QList<QVariant> answers;
    const QString n = QStringLiteral("n3w");
    // Three requests are queued without waiting. The change comes first, so the two checks after
    // it must be judged by the new password: n opens, the default does not.
    fx.password().changeLater(LockFixture::Default, n, n, &listener,
                              [&](Result result) { answers << QVariant::fromValue(result); });
    fx.password().verifyLater(n, &listener, [&](bool ok) { answers << ok; });
    fx.password().verifyLater(LockFixture::Default, &listener, [&](bool ok) { answers << ok; });
    // Never answered inside the call: callers may still be setting up.
    QVERIFY(answers.isEmpty());
    QVERIFY(fx.password().isBusy());

    // Waiting runs the event loop, which delivers the answers; the indexes below rely on their
    // coming in the order of the requests.
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 3, 20000);
    QCOMPARE(answers.at(0).value<Result>(), Result::Changed);
    QCOMPARE(answers.at(1), QVariant(true));
    QCOMPARE(answers.at(2), QVariant(false));
    QVERIFY(!fx.password().isBusy());
}

void RestorePasswordTest::answersOnlyLiveListeners()
{
    LockFixture fx;
    int deadAnswers = 0;
    bool liveAnswered = false;
    {
        // Destroyed at the end of the block, before the event loop has run, so its answer finds no
        // listener and must be dropped.
        QObject gone;
        fx.password().verifyLater(LockFixture::Default, &gone, [&](bool) { ++deadAnswers; });
    }
    QObject live;
    fx.password().verifyLater(LockFixture::Default, &live, [&](bool ok) { liveAnswered = ok; });
    // This request was queued after the one for the destroyed listener. Once it is answered the
    // earlier one has had its turn, and the count below is final.
    QTRY_VERIFY_WITH_TIMEOUT(liveAnswered, 20000);
    QCOMPARE(deadAnswers, 0);

    // A store destroyed while checking waits for its worker and answers no one.
    auto doomed = std::make_unique<RestorePassword>(fx.settings());
    // The listener is still alive here, so silence can only come from the end of the store.
    doomed->verifyLater(LockFixture::Default, &live, [&](bool) { ++deadAnswers; });
    doomed.reset();
    // Delivers whatever might still be posted; without it a late answer would go unnoticed.
    QCoreApplication::processEvents();
    QCOMPARE(deadAnswers, 0);
}
