#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class Settings;
class QWidget;

// F1 anywhere in the program opens the manual at the page of the window in
// use: each window class names its page; any other window opens the first.
class HelpShortcut : public QObject {
    Q_OBJECT
public:
    HelpShortcut(QWidget* mainWindow, Settings& settings, QObject* parent = nullptr);

    // Pages by window class ("UpdateWindow" → "帮助/outline_31.htm").
    void setTopic(const char* className, const QString& topic)
    {
        m_topics.insert(QString::fromLatin1(className), topic);
    }
    QString topicFor(const QWidget* window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_mainWindow;
    Settings& m_settings;
    QHash<QString, QString> m_topics;
};
