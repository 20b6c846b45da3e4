/*
 * Shows the manual's pages in a browser beside a contents tree and a search list. Choices in the
 * tree, the hits and the home button go through showTopic, which sets the browser's source; links,
 * back and forward change that source directly. Either way the browser's sourceChanged signal
 * leads to followPage, which brings the tree into line. A page's path below the resource root
 * identifies it throughout, and tree items and hits carry it as user data.
 */
#include "help/helpwindow.h"

#include "base/namedcontrols.h"
#include "help/helpcontents.h"
#include "help/helpsettings.h"
#include "help/helptexts.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The browser needs this URL form; QFile reaches the same resources as ":/help/", as pageText
// does.
const QString Root = u"qrc:/help/"_s;

QUrl topicUrl(const QString& topic)
{
    return QUrl(Root + topic);
}

// A page that cannot be opened gives an empty text, so a search can still find its entry by title.
QString pageText(const QString& topic)
{
    QFile file(u":/help/"_s + topic);
    return file.open(QIODevice::ReadOnly) ? helpPlainText(QString::fromUtf8(file.readAll())) : QString();
}

// The reverse of topicUrl. toString() leaves Chinese file names unencoded, so the result can equal
// a name from the contents. An address outside the manual comes back unchanged.
QString topicOf(const QUrl& url)
{
    const QString text = url.toString();
    return text.startsWith(Root) ? text.mid(Root.size()) : text;
}

} // namespace

HelpWindow* HelpWindow::open(QWidget* parent, Settings& settings, const QString& topic)
{
    auto* window = new HelpWindow(parent, settings);
    NamedControls::showCentred(window, parent);
    // An empty topic stands for the manual's first page.
    window->showTopic(topic.isEmpty() ? HelpContents::manual().firstTopic() : topic);
    return window;
}

HelpWindow::HelpWindow(QWidget* parent, Settings& settings)
    : QWidget(parent, Qt::Window), m_settings(settings)
{
    setObjectName(u"窗口_使用说明"_s);
    // Closing deletes the window, so the pointer open() returns is valid only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(HelpTexts::HelpTitle);
    const HelpSettings stored = HelpSettings::load(settings);
    resize(stored.width, stored.height);

    // The widgets below are made without a parent; the tabs, layouts and splitter they are added
    // to take them over.
    auto* tabs = new QTabWidget;
    m_tree = new QTreeWidget;
    m_tree->setObjectName(u"树形框_目录"_s);
    m_tree->setHeaderHidden(true);
    tabs->addTab(m_tree, HelpTexts::Contents);

    auto* searchPage = new QWidget;
    m_searchWords = new QLineEdit;
    m_searchWords->setObjectName(u"编辑框_搜索"_s);
    m_searchWords->setPlaceholderText(HelpTexts::SearchHint);
    auto* searchButton = new QPushButton(HelpTexts::SearchButton);
    m_hits = new QListWidget;
    m_hits->setObjectName(u"列表框_搜索结果"_s);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(m_searchWords);
    searchRow->addWidget(searchButton);
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(m_hits);
    tabs->addTab(searchPage, HelpTexts::SearchTab);

    m_page = new QTextBrowser;
    m_page->setObjectName(u"浏览框_帮助"_s);
    // Web links open in the system's browser, while links between the manual's pages stay in this
    // one.
    m_page->setOpenExternalLinks(true);
    auto* back = new QPushButton(HelpTexts::Back);
    auto* forward = new QPushButton(HelpTexts::Forward);
    auto* home = new QPushButton(HelpTexts::Home);
    // There is no history yet; the browser's availability signals connected below switch both
    // buttons from here on.
    back->setEnabled(false);
    forward->setEnabled(false);
    m_find = new QLineEdit;
    m_find->setObjectName(u"编辑框_本页查找"_s);
    auto* findNext = new QPushButton(HelpTexts::FindNext);
    m_findNote = new QLabel;
    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(home);
    bar->addSpacing(16);
    bar->addWidget(new QLabel(HelpTexts::FindInTopic));
    bar->addWidget(m_find, 1);
    bar->addWidget(findNext);
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(bar);
    rightLayout->addWidget(m_findNote);
    rightLayout->addWidget(m_page, 1);
    m_findNote->hide();

    auto* splitter = new QSplitter;
    splitter->addWidget(tabs);
    splitter->addWidget(right);
    // Extra width goes to the page; the contents side keeps its own.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 680});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(splitter);

    buildContents();

    // Activation covers the keyboard, clicks the mouse. Where one click raises both signals, the
    // second showTopic finds the page already current and loads nothing.
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QString topic = item->data(0, Qt::UserRole).toString();
        if (!topic.isEmpty())
            showTopic(topic);
    });
    // An entry without a page opens or closes its branch instead.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QString topic = item->data(0, Qt::UserRole).toString();
        if (!topic.isEmpty())
            showTopic(topic);
        else
            item->setExpanded(!item->isExpanded());
    });
    connect(m_page, &QTextBrowser::sourceChanged, this, &HelpWindow::followPage);
    connect(m_page, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(m_page, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    connect(back, &QPushButton::clicked, m_page, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_page, &QTextBrowser::forward);
    connect(home, &QPushButton::clicked, this, [this] { showTopic(HelpContents::manual().firstTopic()); });
    connect(searchButton, &QPushButton::clicked, this, &HelpWindow::search);
    connect(m_searchWords, &QLineEdit::returnPressed, this, &HelpWindow::search);
    connect(m_hits, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { showTopic(item->data(Qt::UserRole).toString()); });
    connect(m_hits, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { showTopic(item->data(Qt::UserRole).toString()); });
    connect(findNext, &QPushButton::clicked, this, &HelpWindow::findInPage);
    connect(m_find, &QLineEdit::returnPressed, this, &HelpWindow::findInPage);
}

void HelpWindow::buildContents()
{
    // A parent comes before its children in the list, so its item already exists in m_items. That
    // holds only while each entry appends exactly one item, which keeps the two lists' indexes
    // equal.
    for (const HelpContents::Entry& entry : HelpContents::manual().entries()) {
        QTreeWidgetItem* item =
            entry.parent < 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(m_items.at(entry.parent));
        item->setText(0, entry.title);
        item->setData(0, Qt::UserRole, entry.file);
        m_items.append(item);
    }
    m_tree->expandAll();
}

QString HelpWindow::currentTopic() const
{
    return topicOf(m_page->source());
}

void HelpWindow::showTopic(const QString& topic)
{
    // A page already shown is not loaded again; only the tree selection is restored, which may
    // have moved to another entry, and the find note hidden.
    if (currentTopic() == topic)
        return followPage(m_page->source());
    m_page->setSource(topicUrl(topic));
}

void HelpWindow::followPage(const QUrl& url)
{
    // The contents follow the page, whichever way it was reached (a link,
    // back, search). The browser tells the new page before source() has it.
    const QString topic = topicOf(url);
    // The first entry naming the page wins. When none does, the selection stays where it was.
    for (QTreeWidgetItem* item : std::as_const(m_items)) {
        if (item->data(0, Qt::UserRole).toString() == topic) {
            // Changing the current item raises neither itemClicked nor itemActivated, so this does
            // not lead back into showTopic.
            m_tree->setCurrentItem(item);
            m_tree->scrollToItem(item);
            break;
        }
    }
    m_findNote->hide();
}

void HelpWindow::search()
{
    m_hits->clear();
    const HelpContents& contents = HelpContents::manual();
    // Reads and strips the pages anew for each search; nothing is cached. The hits are indexes
    // into entries(), which the walk up the parents below relies on.
    const QList<int> hits = contents.search(m_searchWords->text(), pageText);
    for (const int index : hits) {
        const HelpContents::Entry& entry = contents.entries().at(index);
        // The branch it stands in tells two pages of the same title apart.
        QString title = entry.title;
        // Puts each ancestor in front until the top, whose parent is -1: C under B under A becomes
        // "A › B › C".
        for (int parent = entry.parent; parent >= 0; parent = contents.entries().at(parent).parent)
            title = contents.entries().at(parent).title + u" › "_s + title;
        auto* item = new QListWidgetItem(title, m_hits);
        item->setData(Qt::UserRole, entry.file);
    }
    // Blank input just leaves the list empty; the note is for words that were really looked for.
    if (hits.isEmpty() && !m_searchWords->text().trimmed().isEmpty())
        new QListWidgetItem(HelpTexts::NoHits, m_hits);
}

void HelpWindow::findInPage()
{
    const QString words = m_find->text();
    if (words.isEmpty())
        return;
    // From where the last find stopped, then once more from the top.
    if (!m_page->find(words)) {
        // A word that occurs once and is already selected is not found below the cursor, but is
        // found again from the top. When this fails too, the cursor stays at the start.
        m_page->moveCursor(QTextCursor::Start);
        if (!m_page->find(words)) {
            m_findNote->setText(HelpTexts::NotFoundInTopic.arg(words));
            m_findNote->show();
            return;
        }
    }
    m_findNote->hide();
}

void HelpWindow::closeEvent(QCloseEvent* event)
{
    // width() and height() leave out the window frame, just as resize() in the constructor does,
    // so the size does not creep from one opening to the next. A failed save does not keep the
    // window open.
    HelpSettings{width(), height()}.save(m_settings);
    event->accept();
}
