#pragma once

#include <QString>

#include <functional>

// A menu item that opens a window, handed to the main window as data by the
// front end, which owns the windows. It stands in the menu of the bar titled
// `menu` (objectName 菜单_ + text) and, when inTray, in the tray menu
// (托盘_ + text), grouped by menu in the order given.
struct WindowCommand {
    QString menu;     // MenuTexts::Menu…
    QString text;     // the item's text
    QString shortcut; // QKeySequence::PortableText, or empty
    bool inTray = false;
    std::function<void()> open;
};
