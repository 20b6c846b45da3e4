#include "rigconfig/coinswitchwindow.h"

void CoinSwitchWindow::open(QWidget*, const QList<RigKey>&, CommandBatch&, Prompter&) {}
