#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
class Settings;

// The manual in a window of the program's own: the contents tree and a
// search over every page on the left, the page on the right with back,
// forward, home and find-in-page. It keeps the size the operator gives it.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // A new window at `topic` ("帮助/outline_31.htm"), or at the manual's
    // first page. The front end keeps it to one.
    static HelpWindow* open(QWidget* parent, Settings& settings, const QString& topic = {});

    // The page shown, as the contents name it.
    QString currentTopic() const;
    void showTopic(const QString& topic);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    HelpWindow(QWidget* parent, Settings& settings);
    void buildContents();
    void followPage(const QUrl& url);
    void search();
    void findInPage();

    Settings& m_settings;
    QTreeWidget* m_tree;
    QLineEdit* m_searchWords;
    QListWidget* m_hits;
    QTextBrowser* m_page;
    QLineEdit* m_find;
    QLabel* m_findNote;
    QList<QTreeWidgetItem*> m_items; // one per contents entry, in order
};
