#pragma once

class QWidget;
class Settings;

// "关于 岚迈 矿工": the product's picture, its version, the maker's contact
// lines and rights holder (installation settings) and a warning that
// scrolls inside its read-only box. A small tool window over the others,
// out of the taskbar; "确定" closes it.
namespace AboutWindow {

QWidget* open(QWidget* parent, const Settings& settings);

} // namespace AboutWindow
