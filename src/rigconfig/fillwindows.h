#pragma once

class Prompter;
class QWidget;
class RigSettingsModel;
class Settings;

// The three fill windows of the settings window: each line a check box and an
// input that is enabled only while ticked; the fill button writes every ticked
// line into its rows of the grid, 取消 closes without change.
namespace FillWindows {

void openWalletFill(QWidget* parent, RigSettingsModel& model, Settings& settings);
void openSeniorFill(QWidget* parent, RigSettingsModel& model, Settings& settings, Prompter& prompter);
void openPoolFill(QWidget* parent, RigSettingsModel& model, Prompter& prompter);

} // namespace FillWindows
