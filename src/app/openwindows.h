#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The windows that are open at most once, each under its kind (the item
// that opens it). A second choice of the item brings the open window to the
// front instead of making another; a window is forgotten when it is destroyed.
class OpenWindows final : public QObject {
    Q_OBJECT
public:
    using Make = std::function<QWidget*()>;

    explicit OpenWindows(QObject* parent = nullptr) : QObject(parent) {}

    // The window of this kind, brought to the front, or a new one from make
    // (which may make none: it has told the operator why).
    QWidget* open(const QString& kind, const Make& make);
    // nullptr when none of this kind is shown (a closed one waiting for its
    // deletion counts as gone).
    QWidget* find(const QString& kind) const;
    int count() const { return int(m_windows.size()); }

private:
    QHash<QString, QPointer<QWidget>> m_windows;
};
