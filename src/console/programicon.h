#pragma once

#include <QIcon>

// The program's icon (window, tray, taskbar) from the resources, in every
// size it is drawn at.
QIcon programIcon();
