/*
 * Takes the loaded rows from the grid through the checks to their rigs. run works in two stages:
 * it checks the rows at once and writes their status, then leaves the sending to the callback of
 * the confirmation question. That callback gives the batch an encoder built on commandFor, marks
 * the rows sent and calls done.
 */
#include "rigconfig/configsend.h"

#include "base/prompter.h"
#include "rigconfig/configcheck.h"
#include "rigconfig/configtexts.h"
#include "rigconfig/configvalues.h"
#include "rigconfig/rigsettingsmodel.h"
#include "riglink/commandtexts.h"
#include "riglink/protocol.h"

#include <QPointer>

namespace ConfigSend {

QByteArray commandFor(const SettingsRow& row)
{
    // Works on a copy, so the default weight goes to the rig without appearing in the grid.
    RigConfig config = row.edited;
    if (switchIsOn(config.ddig) && config.weight.isEmpty())
        config.weight = ConfigValues::DefaultWeight;
    return encodeCommandWithRecord(RigCommand::SetConfig, config.items()).value_or(QByteArray());
}

void run(RigSettingsModel& model, CommandBatch& batch, Prompter& prompter,
         std::function<void(const BatchResult&)> done)
{
    const QList<RigKey> keys = model.loadedKeys();
    if (keys.isEmpty()) {
        prompter.warn(CommandTexts::TitleSendConfig, ConfigTexts::NothingLoaded);
        return;
    }
    ConfigCheck::BatchResult checks;
    // All rows are checked before the verdict, so the operator sees each wrong row in one pass.
    for (RigKey key : keys) {
        const SettingsRow* row = model.row(key);
        const ConfigCheck::RowResult result = ConfigCheck::checkRow(row->coin, row->card, row->edited);
        checks.add(result);
        model.setStatus(key, result.status);
    }
    if (!checks.passed()) {
        prompter.warn(ConfigTexts::WrongTitle, checks.message());
        return;
    }
    // The answer may come after the model is gone, and the guard is then null. batch has no such
    // guard and must still exist.
    QPointer<RigSettingsModel> guard(&model);
    prompter.ask(ConfigTexts::ConfirmTitle, ConfigTexts::ConfirmQuestion,
                 [guard, keys, &batch, done = std::move(done)](bool yes) {
                     if (!yes || !guard)
                         return;
                     CommandSpec spec = commandSpec(RigCommandKind::SendConfig);
                     // The row is looked up by key when its command is built; a missing row gives
                     // empty bytes.
                     spec.encode = [guard](const RigRecord& rig) {
                         const SettingsRow* row = guard ? guard->row(rig.key) : nullptr;
                         return row ? commandFor(*row) : QByteArray();
                     };
                     const BatchResult result = batch.run(spec, keys);
                     // Marked from the batch's result and not from keys, since some of those rigs
                     // may not have been reached.
                     guard->markSent(result.sent);
                     if (done)
                         done(result);
                 });
}

} // namespace ConfigSend
