#pragma once

#include "riglink/commandbatch.h"

#include <QByteArray>

#include <functional>

class Prompter;
class RigSettingsModel;
struct SettingsRow;

// 确认并更改设置: checks every loaded row (their 状态 shows the outcome),
// tells how many inputs are wrong and sends nothing while any are, otherwise
// asks for confirmation and sends each loaded rig its edited configuration.
// Rows whose configuration never arrived are left out: sending them would
// wipe the rig's settings.
namespace ConfigSend {

// The bytes that set a row's configuration on its rig; empty when a value
// cannot travel. A dual weight left empty goes out as the default.
QByteArray commandFor(const SettingsRow& row);

// Calls done once the batch has run (not when the checks or the operator stopped it).
void run(RigSettingsModel& model, CommandBatch& batch, Prompter& prompter,
         std::function<void(const BatchResult&)> done = {});

} // namespace ConfigSend
