#include "rigconfig/formcontrols.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace FormControls {

QWidget* window(QWidget* parent, const QString& title, QSize size)
{
    // Qt::Dialog: a window of its own that stays over its parent without
    // blocking it; nothing waits for it to close.
    auto* window = new QWidget(parent, Qt::Dialog);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    window->setFixedSize(size);
    return window;
}

void present(QWidget* window)
{
    const QWidget* parent = window->parentWidget();
    QRect area;
    if (parent && parent->isVisible())
        area = parent->window()->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid()) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(area.center());
        window->move(frame.topLeft());
    }
    window->show();
    window->activateWindow();
}

QComboBox* comboBox(QWidget* window, const QString& name, const QStringList& items, const QRect& geometry,
                    bool editable)
{
    auto* box = new QComboBox(window);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setEditable(editable);
    if (editable)
        box->setInsertPolicy(QComboBox::NoInsert); // a typed address stays out of the list
    box->addItems(items);
    return box;
}

} // namespace FormControls
