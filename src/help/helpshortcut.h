#pragma once

#include <QObject>

#include <functional>

class QWidget;

// F1 anywhere in the program asks for the manual at the page of the window
// in use: the front end, which knows its windows and their pages, opens it.
// In the help window itself F1 does nothing.
class HelpShortcut : public QObject {
    Q_OBJECT
public:
    using Help = std::function<void(const QWidget* window)>;

    explicit HelpShortcut(Help help, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Help m_help;
};
