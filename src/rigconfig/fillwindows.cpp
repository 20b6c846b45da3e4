#include "rigconfig/fillwindows.h"

void FillWindows::openWalletFill(QWidget*, RigSettingsModel&, Settings&) {}
void FillWindows::openSeniorFill(QWidget*, RigSettingsModel&, Settings&, Prompter&) {}
void FillWindows::openPoolFill(QWidget*, RigSettingsModel&, Prompter&) {}
