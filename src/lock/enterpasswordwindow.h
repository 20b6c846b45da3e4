#pragma once

#include "base/prompter.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class RestorePassword;

// The enter-password window that guards the way back from the tray. A right
// entry closes it and calls onAccepted; a wrong one says so and asks again;
// 取消 / Esc close it and the main window stays in the tray.
class EnterPasswordWindow : public QWidget {
    Q_OBJECT
public:
    // Opens the window, or brings the one already open to the front (which
    // keeps its own onAccepted). Suits the main window's restore gate:
    //   [&](auto restore) { EnterPasswordWindow::ask(window, password, prompter, restore); }
    static EnterPasswordWindow* ask(QWidget* parent, RestorePassword& password, Prompter& prompter,
                                    std::function<void()> onAccepted);

    EnterPasswordWindow(RestorePassword& password, Prompter& prompter, std::function<void()> onAccepted,
                        QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void confirm();
    void finish(bool matched);
    void setBusy(bool busy);

    RestorePassword& m_password;
    std::unique_ptr<Prompter> m_prompter; // its messages come up over it
    std::function<void()> m_onAccepted;
    bool m_busy = false;
    QLabel* m_heading = nullptr;
    QLineEdit* m_entry = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
