#pragma once

#include "riglink/rigrecord.h"

#include <QList>

class CommandBatch;
class Prompter;
class QWidget;

// The coin switch window (548 × 344): coin, pool, wallet and optional dual
// mining; 一键切换币种 checks the input and switches every target rig.
namespace CoinSwitchWindow {

void open(QWidget* parent, const QList<RigKey>& targets, CommandBatch& batch, Prompter& prompter);

} // namespace CoinSwitchWindow
