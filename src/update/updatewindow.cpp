/*
 * Shows one batch of rigs in a small fixed-size window and turns the operator's clicks into calls
 * on the UpdateBatch, which holds the rows, the chosen file and the running state. News comes back
 * through the batch's signals, which refresh the list, the path, the cursor and the buttons.
 * open() is the way in: it keeps the online rigs, shows the window and only then opens the port.
 * Each way of closing passes through closeEvent(), which asks first while the batch runs and
 * cancels it before the window goes.
 */
#include "update/updatewindow.h"

#include "base/namedcontrols.h"
#include "base/prompter.h"
#include "update/updatetexts.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {

// The list is a view of the batch's rows.
class UpdateRowsModel : public QAbstractTableModel {
public:
    UpdateRowsModel(UpdateBatch& batch, QObject* parent) : QAbstractTableModel(parent), m_batch(batch)
    {
        // Only changed cells are announced, never added or removed rows, so the list relies on the
        // batch keeping the same number of rows while the window lives.
        connect(&batch, &UpdateBatch::rowChanged, this,
                [this](int row) { emit dataChanged(index(row, 0), index(row, 1)); });
    }
    int rowCount(const QModelIndex& parent) const override
    {
        // A valid parent is a cell, and cells of a flat table have no children.
        return parent.isValid() ? 0 : int(m_batch.rows().size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const UpdateRow& row = m_batch.rows().at(index.row());
        return index.column() == 0 ? row.miner : row.status;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? UpdateTexts::ColumnMiner : UpdateTexts::ColumnStatus;
    }

private:
    UpdateBatch& m_batch;
};

// The same context, its messages going to the window's own prompter.
UpdateContext ownedBy(const UpdateContext& c, Prompter& prompter)
{
    // The values are matched by position, so a member added to UpdateContext needs its place here
    // too.
    return {c.registry, c.link, c.io, c.runLog, prompter, c.port, c.copyFolder, c.events};
}

} // namespace

UpdateWindow* UpdateWindow::open(QWidget* parent, const UpdateContext& context, const QList<RigKey>& ticked,
                                 const UpdateBatch::Timeouts& timeouts)
{
    const QList<RigKey> rigs = UpdateBatch::onlineRigs(context.registry, ticked);
    if (rigs.isEmpty()) {
        context.prompter.warn(UpdateTexts::MenuTitle, UpdateTexts::NoRigOnline);
        return nullptr;
    }
    // The window deletes itself once closed, so a caller that keeps the returned pointer must
    // allow for it going stale.
    auto* window = new UpdateWindow(parent, context, rigs, timeouts);
    NamedControls::showCentred(window, parent);
    // After it shows, so that a message about the port opens over it.
    window->m_batch->openPort();
    return window;
}

// m_prompter is declared before m_batch and so is built first; with the two members swapped,
// *m_prompter would be read before it exists.
UpdateWindow::UpdateWindow(QWidget* parent, const UpdateContext& context, const QList<RigKey>& rigs,
                           const UpdateBatch::Timeouts& timeouts)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      m_prompter(context.prompter.over(this)),
      m_batch(new UpdateBatch(ownedBy(context, *m_prompter), rigs, timeouts, this))
{
    using namespace NamedControls;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(UpdateTexts::WindowTitle);
    setFixedSize(410, 300);
    setWhite(this);

    auto* list = new QTableView(this);
    list->setObjectName(u"超级列表框_更新表"_s);
    list->setGeometry(0, 0, 404, 184);
    list->setModel(new UpdateRowsModel(*m_batch, list));
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setWordWrap(false);
    list->horizontalHeader()->setHighlightSections(false);
    // 100 + 295 = 395 pixels, which fit the 404 of the list as long as no vertical scroll bar
    // shows.
    list->setColumnWidth(0, 100);
    list->setColumnWidth(1, 295);
    // With the scroll bar of a long list the two columns are wider than the
    // list: the status column gives way (its full text is in the tooltip)
    // rather than the list scrolling sideways.
    list->horizontalHeader()->setStretchLastSection(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);

    m_path = lineEdit(this, u"编辑框_文件路径"_s, QRect(8, 200, 280, 24));
    m_path->setReadOnly(true);
    m_addFile = button(this, u"按钮_选择更新文件"_s, UpdateTexts::AddFile, QRect(296, 200, 80, 24));
    m_start = button(this, u"按钮_开始"_s, UpdateTexts::Start, QRect(190, 240, 80, 24));
    QPushButton* cancel = button(this, u"按钮_取消"_s, UpdateTexts::Cancel, QRect(294, 240, 80, 24));

    connect(m_addFile, &QPushButton::clicked, this, &UpdateWindow::chooseFile);
    connect(m_start, &QPushButton::clicked, m_batch, &UpdateBatch::start);
    // Goes through close() rather than straight to the batch, so it meets the same question as the
    // title bar's button.
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_batch, &UpdateBatch::fileChanged, this, &UpdateWindow::showFile);
    connect(m_batch, &UpdateBatch::runningChanged, this, &UpdateWindow::showRunning);
}

// The batch is a child object, which the base class would delete only after the members,
// m_prompter among them, are gone. Deleting it here also takes it off the list of children, so it
// is not deleted twice.
UpdateWindow::~UpdateWindow()
{
    // Before the prompter it uses goes.
    delete m_batch;
}

void UpdateWindow::chooseFile()
{
    // Built on first use and then kept, so fileSelected is connected once; connecting on each
    // click would hand the batch the same file several times.
    if (!m_dialog) {
        m_dialog = new QFileDialog(this);
        m_dialog->setObjectName(u"通用对话框_选择更新文件"_s);
        m_dialog->setFileMode(QFileDialog::ExistingFile);
        m_dialog->setNameFilter(UpdateTexts::FileFilter);
        connect(m_dialog, &QFileDialog::fileSelected, m_batch, &UpdateBatch::chooseFile);
    }
    // Returns at once; the choice arrives later through fileSelected, and a dismissed dialog
    // leaves the batch's file as it was.
    m_dialog->open();
}

// Needs fileChanged both when the reading begins and when it ends, or the busy cursor would stay.
void UpdateWindow::showFile()
{
    m_path->setText(QDir::toNativeSeparators(m_batch->filePath()));
    // The copy of a large file takes a moment; the cursor says so.
    if (m_batch->isReadingFile())
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void UpdateWindow::showRunning(bool running)
{
    m_addFile->setEnabled(!running);
    m_start->setEnabled(!running);
}

void UpdateWindow::closeEvent(QCloseEvent* event)
{
    // A confirmed close comes through here a second time, and the flag lets it pass even if the
    // batch still counts as running. cancel() is then called twice, so it must bear that, as well
    // as a batch that never started.
    if (!m_batch->isRunning() || m_closeConfirmed) {
        m_batch->cancel();
        event->accept();
        return;
    }
    event->ignore();
    // The answer may come after the window is gone; the guarded pointer is then null and the
    // answer is ignored.
    QPointer<UpdateWindow> self(this);
    m_prompter->ask(UpdateTexts::WindowTitle, UpdateTexts::ConfirmClose, [self](bool yes) {
        if (!yes || !self)
            return;
        self->m_batch->cancel();
        self->m_closeConfirmed = true;
        // Not from inside this close event, should the answer come at once.
        QMetaObject::invokeMethod(self, &QWidget::close, Qt::QueuedConnection);
    });
}
